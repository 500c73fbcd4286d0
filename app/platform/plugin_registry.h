#pragma once

#include "core/app_export.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace tavero::platform {

// Answers one method call that arrives on a plug-in's channel.
using MethodHandler = std::function<QCoro::Task<QVariant>(const QString &method, const QVariant &arguments)>;

// No plug-in registered the channel, or its handler does not know the method.
class TAVERO_APP_EXPORT MissingPluginException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The registry through which the host's native plug-ins offer named channels to the
// application library. The host registers each plug-in under a key of its own; the
// application reaches a plug-in only by its channel name and a method name.
class TAVERO_APP_EXPORT PluginRegistry {
public:
    static PluginRegistry &instance();

    // Binds `channel` to `handler` for the plug-in `pluginKey`. Keys and channels must be
    // distinct: registering either twice throws std::invalid_argument.
    void registerChannel(const QString &pluginKey, const QString &channel, MethodHandler handler);
    [[nodiscard]] bool hasChannel(const QString &channel) const;

    // Calls `method` on `channel`. Throws MissingPluginException when nothing serves it;
    // otherwise passes on whatever the handler resolves to or throws.
    QCoro::Task<QVariant> invokeMethod(QString channel, QString method, QVariant arguments = {});

    // Forgets every channel; for tests that register their own.
    void clear();

private:
    QHash<QString, QString> m_channelOfPlugin;
    QHash<QString, MethodHandler> m_handlers;
};

} // namespace tavero::platform

/*
 * Keeps two tables for the process: plug-in keys, which serve the duplicate check, and channels,
 * by which a call finds its handler.
 */
#include "platform/plugin_registry.h"

namespace tavero::platform {

PluginRegistry &PluginRegistry::instance() {
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::registerChannel(const QString &pluginKey, const QString &channel, MethodHandler handler) {
    // Both checks come before either insert, so a rejected registration leaves both tables as they
    // were.
    if (m_channelOfPlugin.contains(pluginKey))
        throw std::invalid_argument("plug-in key already registered: " + pluginKey.toStdString());
    if (m_handlers.contains(channel))
        throw std::invalid_argument("channel already registered: " + channel.toStdString());
    m_channelOfPlugin.insert(pluginKey, channel);
    m_handlers.emplace(channel, std::move(handler));
}

bool PluginRegistry::hasChannel(const QString &channel) const { return m_handlers.contains(channel); }

// The parameters are values so that the coroutine's frame owns them: the handler receives
// references, which must stay valid while it is suspended.
QCoro::Task<QVariant> PluginRegistry::invokeMethod(QString channel, QString method, QVariant arguments) {
    const auto it = m_handlers.constFind(channel);
    // Thrown inside a coroutine, this failure reaches the caller when the task is awaited, not at
    // the call.
    if (it == m_handlers.constEnd())
        throw MissingPluginException("no implementation for method " + method.toStdString() + " on channel " +
                                     channel.toStdString());
    // Copy the handler: the registry may change while the call is suspended.
    const MethodHandler handler = it.value();
    co_return co_await handler(method, arguments);
}

void PluginRegistry::clear() {
    m_channelOfPlugin.clear();
    m_handlers.clear();
}

} // namespace tavero::platform

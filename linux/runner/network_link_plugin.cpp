#include "network_link_plugin.h"

#include "network_link_monitor.h"

#include "platform/network_links.h"
#include "platform/plugin_registry.h"

#include <memory>

namespace tavero::linuxhost {

namespace {

// A coroutine of its own rather than a coroutine lambda, so that the frame owns its monitor
// and does not depend on the lambda that started it.
QCoro::Task<QVariant> answer(std::shared_ptr<const NetworkLinkMonitor> monitor, QString method) {
    if (method == QLatin1String(platform::networkLinkCheckMethod)) co_return QVariant(monitor->linkNames());
    throw platform::MissingPluginException("no implementation for method " + method.toStdString() + " on channel " +
                                           platform::networkLinkChannel);
}

} // namespace

void registerNetworkLinkPlugin(platform::PluginRegistry &registry) {
    auto monitor = std::make_shared<const NetworkLinkMonitor>();
    registry.registerChannel(QString::fromLatin1(networkLinkPluginKey),
                             QString::fromLatin1(platform::networkLinkChannel),
                             [monitor](const QString &method, const QVariant &) { return answer(monitor, method); });
}

} // namespace tavero::linuxhost

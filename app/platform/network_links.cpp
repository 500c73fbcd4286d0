#include "platform/network_links.h"

#include "platform/plugin_registry.h"

#include <algorithm>

namespace tavero::platform {

QCoro::Task<QStringList> PluginLinkQuery::check() {
    const QVariant answer = co_await PluginRegistry::instance().invokeMethod(
        QString::fromLatin1(networkLinkChannel), QString::fromLatin1(networkLinkCheckMethod));
    co_return answer.toStringList();
}

bool anyLinkUp(const QStringList &linkNames) {
    return std::any_of(linkNames.cbegin(), linkNames.cend(),
                       [](const QString &name) { return name != QLatin1String("none"); });
}

} // namespace tavero::platform

/*
 * Asks the link channel for the names of the links that are up, checks the shape of the answer,
 * and reduces such names to a yes or no.
 */
#include "platform/network_links.h"

#include "platform/plugin_registry.h"

#include <algorithm>
#include <stdexcept>

namespace tavero::platform {

QCoro::Task<QStringList> PluginLinkQuery::check() {
    const QVariant answer = co_await PluginRegistry::instance().invokeMethod(
        QString::fromLatin1(networkLinkChannel), QString::fromLatin1(networkLinkCheckMethod));
    // Anything but a list of names is no answer: the session then tries the service.
    if (answer.typeId() == QMetaType::QStringList) co_return answer.toStringList();
    // A QVariantList is checked entry by entry, because toStringList() would quietly turn a number
    // 3 into the text "3".
    if (answer.typeId() != QMetaType::QVariantList) throw std::runtime_error("The link query answered no list.");
    QStringList names;
    for (const QVariant &entry : answer.toList()) {
        if (entry.typeId() != QMetaType::QString) throw std::runtime_error("The link query answered a non-text entry.");
        names << entry.toString();
    }
    co_return names;
}

bool anyLinkUp(const QStringList &linkNames) {
    // An empty list gives false, as {"none"} does; {"none", "wifi"} gives true.
    return std::any_of(linkNames.cbegin(), linkNames.cend(),
                       [](const QString &name) { return name != QLatin1String("none"); });
}

} // namespace tavero::platform

#pragma once

#include "core/app_export.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace tavero::platform {

// The channel of the host's network-link plug-in and its one method. The method answers
// the names of the kinds of link that are up ("wifi", "mobile", "ethernet", "other"), in
// that order, or the single name "none".
inline constexpr char networkLinkChannel[] = "tavero/network_link";
inline constexpr char networkLinkCheckMethod[] = "check";

// Which kinds of network link are up right now.
class TAVERO_APP_EXPORT LinkQuery {
public:
    virtual ~LinkQuery() = default;
    // Resolves to the list of link names; throws when the platform cannot answer.
    virtual QCoro::Task<QStringList> check() = 0;
};

// Asks the host's network-link plug-in over its channel in the plug-in registry. Where no
// host registered the plug-in, the query fails, which the session counts as a link.
class TAVERO_APP_EXPORT PluginLinkQuery final : public LinkQuery {
public:
    QCoro::Task<QStringList> check() override;
};

// True when the answer names at least one kind of link other than "none".
[[nodiscard]] TAVERO_APP_EXPORT bool anyLinkUp(const QStringList &linkNames);

} // namespace tavero::platform

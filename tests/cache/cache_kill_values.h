// The values the cache writer stores and the kill test expects: each one tells which run and
// which step of that run wrote it, and the rest of it follows from those two numbers, so a
// torn or mixed value never passes for a whole one.
#pragma once

#include "core/json.h"

#include <array>
#include <string>

namespace tavero::test::kill {

inline constexpr std::array<const char *, 5> keys = {"token", "user", "venue", "dashboard", "lastSyncedAt"};

// "token" and "lastSyncedAt" hold texts, the others objects; the dashboard is tens of
// kilobytes, so that a kill often lands while it is being written.
inline Json valueFor(const std::string &key, int run, int step) {
    const std::string tag = std::to_string(run) + ":" + std::to_string(step);
    if (key == "token" || key == "lastSyncedAt") return key + "-" + tag;
    Json value = {{"key", key}, {"run", run}, {"step", step}};
    if (key == "dashboard") {
        Json orders = Json::array();
        const int count = 100 + (run * 31 + step * 17) % 300;
        for (int i = 0; i < count; ++i)
            orders.push_back({{"table", "T" + std::to_string(i % 12 + 1)},
                              {"status", i % 3 ? "open" : "billing"},
                              {"totalLabel", "\u20B9" + std::to_string((run + step + i) % 5000)},
                              {"tag", tag}});
        value["stats"] = {{"openOrders", count}, {"orders", orders}};
    }
    return value;
}

} // namespace tavero::test::kill

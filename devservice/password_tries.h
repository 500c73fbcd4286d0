#pragma once

#include "recent_events.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace tavero::devservice {

// Counts password checks per account (the normalised e-mail, known or not) and per client
// address over a sliding window, so that passwords cannot be guessed at speed. A check
// reserves its try before the slow hash runs, in the same locked step that tests the limit,
// so parallel requests cannot all pass the test before any of them is counted. Safe to use
// from any thread; it keeps its own lock, apart from the service's.
class PasswordTries {
public:
    static constexpr int kPerAccount = 5;
    static constexpr int kPerAddress = 20;
    static constexpr std::int64_t kWindowSeconds = std::int64_t{15} * 60;

    // Reserves one try for the account and the address, as a wrong password until told
    // otherwise. False, and nothing reserved, while either has used up its tries in the window.
    bool reserve(const std::string &account, const std::string &address, std::int64_t now);
    // The password of the try reserved at `reservedAt` was right: the address gets that try
    // back, and the account's count is cleared.
    void succeeded(const std::string &account, const std::string &address, std::int64_t reservedAt);
    void forget();

private:
    std::mutex m_mutex;
    RecentEvents m_byAccount{kWindowSeconds};
    RecentEvents m_byAddress{kWindowSeconds};
};

} // namespace tavero::devservice

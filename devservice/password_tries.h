#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace tavero::devservice {

// Counts wrong passwords per account (the normalised e-mail, known or not) and per client
// address over a sliding window, so that passwords cannot be guessed at speed. Safe to use
// from any thread; it keeps its own lock, apart from the service's.
class PasswordTries {
public:
    static constexpr int kPerAccount = 5;
    static constexpr int kPerAddress = 20;
    static constexpr std::int64_t kWindowSeconds = std::int64_t{15} * 60;

    // False while either the account or the address has used up its tries in the window.
    bool allowed(const std::string &account, const std::string &address, std::int64_t now);
    void failed(const std::string &account, const std::string &address, std::int64_t now);
    // A right password clears the account's count (not the address's).
    void succeeded(const std::string &account);
    void forget();

private:
    using Times = std::deque<std::int64_t>;
    static int recent(std::map<std::string, Times> &counts, const std::string &key, std::int64_t now);

    std::mutex m_mutex;
    std::map<std::string, Times> m_byAccount;
    std::map<std::string, Times> m_byAddress;
};

} // namespace tavero::devservice

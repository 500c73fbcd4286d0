#include "password_tries.h"

namespace tavero::devservice {

int PasswordTries::recent(std::map<std::string, Times> &counts, const std::string &key, std::int64_t now) {
    const auto it = counts.find(key);
    if (it == counts.end()) return 0;
    Times &times = it->second;
    while (!times.empty() && times.front() <= now - kWindowSeconds)
        times.pop_front();
    if (times.empty()) {
        counts.erase(it);
        return 0;
    }
    return static_cast<int>(times.size());
}

bool PasswordTries::allowed(const std::string &account, const std::string &address, std::int64_t now) {
    std::lock_guard lock(m_mutex);
    return recent(m_byAccount, account, now) < kPerAccount && recent(m_byAddress, address, now) < kPerAddress;
}

void PasswordTries::failed(const std::string &account, const std::string &address, std::int64_t now) {
    std::lock_guard lock(m_mutex);
    m_byAccount[account].push_back(now);
    m_byAddress[address].push_back(now);
}

void PasswordTries::succeeded(const std::string &account) {
    std::lock_guard lock(m_mutex);
    m_byAccount.erase(account);
}

void PasswordTries::forget() {
    std::lock_guard lock(m_mutex);
    m_byAccount.clear();
    m_byAddress.clear();
}

} // namespace tavero::devservice

/*
 * Charges each password check to its account and address before the result is known, and settles
 * up on success.
 */
#include "password_tries.h"

namespace tavero::devservice {

bool PasswordTries::reserve(const std::string &account, const std::string &address, std::int64_t now) {
    std::lock_guard lock(m_mutex);
    if (m_byAccount.count(account, now) >= kPerAccount || m_byAddress.count(address, now) >= kPerAddress) return false;
    m_byAccount.add(account, now);
    m_byAddress.add(address, now);
    return true;
}

void PasswordTries::succeeded(const std::string &account, const std::string &address, std::int64_t reservedAt) {
    std::lock_guard lock(m_mutex);
    m_byAccount.erase(account);
    // Only the one try goes back, so wrong passwords from this address for other accounts still
    // count.
    m_byAddress.removeOne(address, reservedAt);
}

void PasswordTries::forget() {
    std::lock_guard lock(m_mutex);
    m_byAccount.clear();
    m_byAddress.clear();
}

} // namespace tavero::devservice

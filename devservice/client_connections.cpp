#include "client_connections.h"

namespace tavero::devservice {

ClientConnections::Slot ClientConnections::open(const std::string &address) {
    std::lock_guard lock(m_mutex);
    std::size_t &count = m_open[address];
    if (count >= m_perAddress) return {};
    ++count;
    return {this, address};
}

void ClientConnections::release(const std::string &address) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(address);
    if (it == m_open.end()) return;
    if (--it->second == 0) m_open.erase(it);
}

} // namespace tavero::devservice

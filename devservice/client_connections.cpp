/*
 * Tracks the connections in hand per client address under one mutex and holds each address to
 * m_perAddress entries. open adds an entry and returns a Slot, whose destructor comes back through
 * release; headArrived marks the entry so that open no longer picks it for displacement.
 */
#include "client_connections.h"

#include <sys/socket.h>

#include <algorithm>

namespace tavero::devservice {

ClientConnections::Slot ClientConnections::open(const std::string &address, int sock) {
    std::lock_guard lock(m_mutex);
    std::vector<Entry> &entries = m_open[address];
    if (entries.size() >= m_perAddress) {
        const auto oldestWaiting = std::find_if(entries.begin(), entries.end(),
                                                [](const Entry &entry) { return entry.waitingForHead; });
        if (oldestWaiting == entries.end()) return {};
        // Its worker sees the connection end at once and lets it go.
        ::shutdown(oldestWaiting->sock, SHUT_RDWR);
        // Erased now to free the place at once; the displaced connection's own release later finds
        // no such id and changes nothing.
        entries.erase(oldestWaiting);
    }
    const std::uint64_t id = m_nextId++;
    entries.push_back({id, sock, true});
    return {this, address, id};
}

void ClientConnections::release(const std::string &address, std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(address);
    if (it == m_open.end()) return;
    std::erase_if(it->second, [id](const Entry &entry) { return entry.id == id; });
    // Without this the map would keep an empty list for addresses long gone.
    if (it->second.empty()) m_open.erase(it);
}

void ClientConnections::headArrived(const std::string &address, std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(address);
    if (it == m_open.end()) return;
    for (Entry &entry : it->second)
        if (entry.id == id) entry.waitingForHead = false;
}

} // namespace tavero::devservice

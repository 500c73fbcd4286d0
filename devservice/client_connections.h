#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tavero::devservice {

// The connections each client address has in hand, so that one client cannot take every
// worker of the server. An address at its share that opens one more gets it served in place
// of its oldest connection still waiting for a request's head (an idle or dripping one: a
// real client sends its head at once), which is shut down; when all of them are past their
// head, the new one is turned away. Safe to use from any thread.
class ClientConnections {
public:
    explicit ClientConnections(std::size_t perAddress) : m_perAddress(perAddress) {}

    // One connection in hand, counted until it goes; empty when it was turned away.
    class Slot {
    public:
        Slot() = default;
        Slot(ClientConnections *owner, std::string address, std::uint64_t id)
            : m_owner(owner), m_address(std::move(address)), m_id(id) {}
        Slot(Slot &&other) noexcept : m_owner(other.m_owner), m_address(std::move(other.m_address)), m_id(other.m_id) {
            other.m_owner = nullptr;
        }
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        Slot &operator=(Slot &&) = delete;
        ~Slot() {
            if (m_owner) m_owner->release(m_address, m_id);
        }
        explicit operator bool() const { return m_owner != nullptr; }

        // The request's head is in: from now on the connection is never displaced.
        void headArrived() const {
            if (m_owner) m_owner->headArrived(m_address, m_id);
        }

    private:
        ClientConnections *m_owner = nullptr;
        std::string m_address;
        std::uint64_t m_id = 0;
    };

    // `sock` must stay open until the slot goes: a newer connection of the same address may
    // shut it down (never close it) to take its place.
    Slot open(const std::string &address, int sock);

private:
    struct Entry {
        std::uint64_t id;
        int sock;
        bool waitingForHead;
    };

    void release(const std::string &address, std::uint64_t id);
    void headArrived(const std::string &address, std::uint64_t id);

    const std::size_t m_perAddress;
    std::mutex m_mutex;
    std::map<std::string, std::vector<Entry>> m_open; // per address, oldest first
    std::uint64_t m_nextId = 1;
};

} // namespace tavero::devservice

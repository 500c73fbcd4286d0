#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace tavero::devservice {

// How many connections each client address has open, so that one client cannot take every
// worker of the server. Safe to use from any thread.
class ClientConnections {
public:
    explicit ClientConnections(std::size_t perAddress) : m_perAddress(perAddress) {}

    // One open connection, counted until it goes; empty when the address has its share open.
    class Slot {
    public:
        Slot() = default;
        Slot(ClientConnections *owner, std::string address) : m_owner(owner), m_address(std::move(address)) {}
        Slot(Slot &&other) noexcept : m_owner(other.m_owner), m_address(std::move(other.m_address)) {
            other.m_owner = nullptr;
        }
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        Slot &operator=(Slot &&) = delete;
        ~Slot() {
            if (m_owner) m_owner->release(m_address);
        }
        explicit operator bool() const { return m_owner != nullptr; }

    private:
        ClientConnections *m_owner = nullptr;
        std::string m_address;
    };

    Slot open(const std::string &address);

private:
    void release(const std::string &address);

    const std::size_t m_perAddress;
    std::mutex m_mutex;
    std::map<std::string, std::size_t> m_open;
};

} // namespace tavero::devservice

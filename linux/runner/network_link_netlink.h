#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavero::linuxhost {

// A non-blocking rtnetlink socket that hears every change of links and IPv4/IPv6
// addresses, and through which full dumps of either can be requested.
class RtnetlinkSocket {
public:
    // Opens and subscribes the socket; throws std::system_error when the kernel refuses.
    RtnetlinkSocket();
    ~RtnetlinkSocket();
    RtnetlinkSocket(const RtnetlinkSocket &) = delete;
    RtnetlinkSocket &operator=(const RtnetlinkSocket &) = delete;

    [[nodiscard]] int descriptor() const { return m_fd; }

    // Asks for every object of `messageType` (RTM_GETLINK, RTM_GETADDR). Returns the
    // request's sequence number, which the replies carry; throws std::system_error.
    std::uint32_t requestDump(std::uint16_t messageType);

    struct Datagram {
        enum class Status {
            Received,
            NothingWaiting,
            // The kernel dropped notifications (receive queue full) or a datagram did not
            // fit: the picture built from notifications can no longer be trusted.
            Lost,
        };
        Status status = Status::NothingWaiting;
        std::span<const std::byte> bytes; // valid until the next receive()
    };
    // Reads one datagram (it may hold several messages); throws std::system_error on other errors.
    Datagram receive();

private:
    int m_fd = -1;
    std::uint32_t m_lastSequence = 0;
    std::vector<std::byte> m_buffer;
};

} // namespace tavero::linuxhost

#include "network_link_netlink.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tavero::linuxhost {

namespace {

// Large enough for a dump datagram of the kernel (it sizes them from the reader's buffer).
constexpr std::size_t receiveBufferBytes = std::size_t{64} * 1024;
// A generous socket queue, so a burst of changes (a VPN coming up, a dock plugged in)
// rarely overruns it.
constexpr int socketQueueBytes = 1024 * 1024;

[[noreturn]] void throwErrno(const char *what) { throw std::system_error(errno, std::generic_category(), what); }

} // namespace

RtnetlinkSocket::RtnetlinkSocket() : m_buffer(receiveBufferBytes) {
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (m_fd < 0) throwErrno("rtnetlink socket");
    // Not fatal when refused: the default queue only makes overruns (and resyncs) likelier.
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &socketQueueBytes, sizeof socketQueueBytes);

    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        const int bindError = errno;
        ::close(m_fd);
        errno = bindError;
        throwErrno("rtnetlink bind");
    }
}

RtnetlinkSocket::~RtnetlinkSocket() { ::close(m_fd); }

std::uint32_t RtnetlinkSocket::requestDump(std::uint16_t messageType) {
    // Link and address dump requests both carry a small family header; rtgenmsg is their
    // common prefix and AF_UNSPEC asks for every family.
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof request.body);
    request.header.nlmsg_type = messageType;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++m_lastSequence;
    request.body.rtgen_family = AF_UNSPEC;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<const sockaddr *>(&kernel),
                 sizeof kernel) < 0)
        throwErrno("rtnetlink dump request");
    return m_lastSequence;
}

RtnetlinkSocket::Datagram RtnetlinkSocket::receive() {
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t length = ::recvfrom(m_fd, m_buffer.data(), m_buffer.size(), MSG_TRUNC,
                                          reinterpret_cast<sockaddr *>(&sender), &senderLength);
        if (length >= 0) {
            // Only the kernel speaks for the interfaces; other processes' datagrams are dropped.
            if (sender.nl_pid != 0) continue;
            if (static_cast<std::size_t>(length) > m_buffer.size()) return {Datagram::Status::Lost, {}};
            return {Datagram::Status::Received, std::span<const std::byte>(m_buffer.data(), length)};
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {Datagram::Status::NothingWaiting, {}};
        if (errno == ENOBUFS) return {Datagram::Status::Lost, {}};
        throwErrno("rtnetlink receive");
    }
}

} // namespace tavero::linuxhost

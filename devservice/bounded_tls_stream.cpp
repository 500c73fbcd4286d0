/*
 * Moves request and reply bytes over a non-blocking TLS socket and holds its waits to deadlines.
 * Reads go through one buffer that fill loads with a single successful SSL_read, and m_framing
 * must admit each piece before the caller gets it. Once the framing is past the head, the body's
 * deadline replaces the head's and m_onHead runs. m_begin and m_end bound the bytes not yet handed
 * out; fill overwrites the buffer, so it may run only when they are equal.
 */
#include "bounded_tls_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tavero::devservice {
namespace {

using Clock = BoundedTlsStream::Clock;

// For any other address family ip becomes empty and port keeps its old value.
void addressOf(const sockaddr_storage &storage, std::string &ip, int &port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(storage);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(storage);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

} // namespace

bool waitForSocket(int sock, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{sock, events, 0};
        // The cap keeps the value within poll's int; a longer wait goes round the loop again.
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 60000)));
        // Errors and hang-ups also count as ready, so true means the next SSL call is worth
        // trying, not that it will succeed.
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

Clock::time_point BoundedTlsStream::readDeadline() const {
    // This limit is renewed on each call while the part's limit stands still, so dripping bytes
    // cannot stretch a request. With a 5 s read timeout and 2 s left for the part, the read gets 2
    // s.
    const Clock::time_point stepDeadline = Clock::now() + m_timing.readTimeout;
    const Clock::time_point partDeadline = m_bodyDeadline ? *m_bodyDeadline : m_timing.headDeadline;
    return std::min(stepDeadline, partDeadline);
}

ssize_t BoundedTlsStream::fill(Clock::time_point until) {
    for (;;) {
        // SSL_get_error also consults the thread's error queue, where a stale entry would make a
        // mere wait look like a failure.
        ERR_clear_error();
        const int n = SSL_read(m_ssl, m_buffer.data(), static_cast<int>(m_buffer.size()));
        if (n > 0) {
            m_begin = 0;
            m_end = static_cast<std::size_t>(n);
            return n;
        }
        const int error = SSL_get_error(m_ssl, n);
        if (error == SSL_ERROR_ZERO_RETURN) return 0;
        short events = 0;
        if (error == SSL_ERROR_WANT_READ) events = POLLIN;
        // A TLS read may first have to send protocol data, so it can need a writable socket.
        if (error == SSL_ERROR_WANT_WRITE) events = POLLOUT;
        if (events == 0 || !waitForSocket(m_sock, events, until)) return -1;
    }
}

ssize_t BoundedTlsStream::read(char *ptr, size_t size) {
    // A breach is final: later reads fail even if bytes remain in the buffer.
    if (m_framing.breach() != RequestFraming::Breach::None) return -1;
    if (m_begin == m_end) {
        const ssize_t n = fill(readDeadline());
        if (n <= 0) return n;
    }
    const std::size_t offered = std::min(size, m_end - m_begin);
    // Fewer bytes may be admitted than offered; the rest stay buffered for the next read.
    const std::size_t admitted = m_framing.admit(m_buffer.data() + m_begin, offered);
    if (admitted == 0) return -1;
    std::memcpy(ptr, m_buffer.data() + m_begin, admitted);
    m_begin += admitted;
    // The unset m_bodyDeadline doubles as the mark that the head is still open, so this block runs
    // once.
    if (!m_bodyDeadline && m_framing.pastHead()) {
        m_bodyDeadline = Clock::now() + m_timing.bodyTime;
        if (m_onHead) m_onHead();
    }
    return static_cast<ssize_t>(admitted);
}

ssize_t BoundedTlsStream::write(const char *ptr, size_t size) {
    if (size == 0) return 0;
    const Clock::time_point until = Clock::now() + m_timing.writeTimeout;
    for (;;) {
        ERR_clear_error();
        // A retry passes the same pointer and length, as OpenSSL requires by default.
        const int n = SSL_write(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
        if (n > 0) {
            m_wroteAnything = true;
            return n;
        }
        const int error = SSL_get_error(m_ssl, n);
        short events = 0;
        if (error == SSL_ERROR_WANT_READ) events = POLLIN;
        if (error == SSL_ERROR_WANT_WRITE) events = POLLOUT;
        if (events == 0 || !waitForSocket(m_sock, events, until)) return -1;
    }
}

bool BoundedTlsStream::is_readable() const {
    // Bytes already taken off the socket are invisible to poll, so both buffers are checked first.
    if (m_begin < m_end || SSL_pending(m_ssl) > 0) return true;
    return waitForSocket(m_sock, POLLIN, readDeadline());
}

bool BoundedTlsStream::is_writable() const {
    return waitForSocket(m_sock, POLLOUT, Clock::now() + m_timing.writeTimeout);
}

void BoundedTlsStream::get_remote_ip_and_port(std::string &ip, int &port) const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(m_sock, reinterpret_cast<sockaddr *>(&storage), &length) == 0) addressOf(storage, ip, port);
}

void BoundedTlsStream::get_local_ip_and_port(std::string &ip, int &port) const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(m_sock, reinterpret_cast<sockaddr *>(&storage), &length) == 0) addressOf(storage, ip, port);
}

void BoundedTlsStream::drain(std::size_t limit, Clock::time_point until, std::chrono::milliseconds quiet) {
    std::size_t dropped = m_end - m_begin;
    m_begin = m_end;
    while (dropped < limit) {
        // Calls fill and not read, so draining still works after a breach. The limit is tested
        // between fills, so the last one can overshoot it by almost a full buffer.
        const ssize_t n = fill(std::min(until, Clock::now() + quiet));
        if (n <= 0) return;
        dropped += static_cast<std::size_t>(n);
        m_begin = m_end;
    }
}

} // namespace tavero::devservice

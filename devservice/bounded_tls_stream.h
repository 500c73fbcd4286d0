#pragma once

#include "request_framing.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tavero::devservice {

// The server library's view of one TLS connection (the socket is non-blocking), with what the
// library's own stream lacks: the request's head must arrive before one deadline and its body
// before another, however slowly the bytes drip in, and the parts of the request that the
// library would gather without bound are refused as they arrive (RequestFraming). A refused
// or late read fails (-1), which the library answers or closes on.
class BoundedTlsStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    struct Timing {
        Clock::time_point headDeadline;
        std::chrono::milliseconds bodyTime; // allowed for the body, from the end of the head
        std::chrono::milliseconds readTimeout;
        std::chrono::milliseconds writeTimeout;
    };

    // onHead: called once, when the request's head has been passed on whole.
    BoundedTlsStream(SSL *ssl, int sock, const Timing &timing, std::function<void()> onHead)
        : m_ssl(ssl), m_sock(sock), m_timing(timing), m_onHead(std::move(onHead)) {}

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return m_sock; }

    [[nodiscard]] RequestFraming::Breach breach() const { return m_framing.breach(); }
    [[nodiscard]] bool wroteAnything() const { return m_wroteAnything; }

    // Reads and drops what the client still sends, up to `limit` bytes, until `until` or until
    // it has sent nothing for `quiet`, so that closing does not reset the connection before
    // the client has read the reply.
    void drain(std::size_t limit, Clock::time_point until, std::chrono::milliseconds quiet);

private:
    // Decrypted bytes into the buffer; -1 on failure or when `until` passes first.
    ssize_t fill(Clock::time_point until);
    [[nodiscard]] Clock::time_point readDeadline() const;

    SSL *m_ssl;
    int m_sock;
    Timing m_timing;
    std::function<void()> m_onHead;
    RequestFraming m_framing;
    std::optional<Clock::time_point> m_bodyDeadline;
    std::array<char, 16384> m_buffer{};
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_wroteAnything = false;
};

// Waits for the socket to become ready for `events` (POLLIN, POLLOUT) until the deadline.
bool waitForSocket(int sock, short events, BoundedTlsStream::Clock::time_point deadline);

} // namespace tavero::devservice

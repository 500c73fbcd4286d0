/*
 * Takes each accepted connection through admission by client address, a TLS handshake on a
 * non-blocking socket, one request over the bounded stream, and the close.
 * process_and_close_socket() owns the socket and the SSL object and releases them after serve()
 * returns, so serve() may return early. The clock starts at acceptance, and one deadline covers
 * both the handshake and the request's head.
 */
#include "tls_server.h"

#include "bounded_tls_stream.h"
#include "json_reply.h"
#include "request_log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace tavero::devservice {
namespace {

using Clock = std::chrono::steady_clock;

// What a refused request may still send, read and dropped so that the client sees the reply.
constexpr std::size_t kDrainBytes = std::size_t{1024} * 1024;
constexpr std::chrono::seconds kDrainTime{2};
constexpr std::chrono::milliseconds kDrainQuiet{200};
constexpr int kListenQueue = 128;

// Gives the address without the port, so connections from one host count together. The text is
// empty when the peer cannot be read or is neither IPv4 nor IPv6.
std::string peerAddress(int sock) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(sock, reinterpret_cast<sockaddr *>(&storage), &length) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(storage).sin_addr, text, sizeof text);
    else if (storage.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(storage).sin6_addr, text, sizeof text);
    return text;
}

bool handshake(SSL *ssl, int sock, Clock::time_point deadline) {
    // The socket does not block, so SSL_accept() is called again after each wait until it
    // finishes. Every wait gets the same fixed deadline, so a client that trickles bytes gains no
    // extra time.
    for (;;) {
        // SSL_get_error() also looks at the thread's error queue; an entry left by earlier work
        // could make a plain wish to read look like a failure.
        ERR_clear_error();
        const int result = SSL_accept(ssl);
        if (result == 1) return true;
        const int error = SSL_get_error(ssl, result);
        short events = 0;
        if (error == SSL_ERROR_WANT_READ) events = POLLIN;
        if (error == SSL_ERROR_WANT_WRITE) events = POLLOUT;
        // No events means OpenSSL asked for neither reading nor writing: the handshake has failed
        // for good.
        if (events == 0 || !waitForSocket(sock, events, deadline)) return false;
    }
}

// Joins the library's split timeouts, cutting what is below a millisecond: 5 s and 300000 µs give
// 5300 ms.
std::chrono::milliseconds toDuration(time_t seconds, time_t microseconds) {
    return std::chrono::seconds(seconds) +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(microseconds));
}

// The library gives up on a request line it could not read without answering; one that was
// refused for its length gets the same reply as an over-long address that fits.
void answerLongRequestLine(BoundedTlsStream &stream) {
    const std::string body = Json{{"error", "The address is too long."}}.dump();
    const std::string reply =
        "HTTP/1.1 414 URI Too Long\r\nConnection: close\r\nContent-Type: " + std::string(kJsonType) +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    stream.write(reply.data(), reply.size());
}

} // namespace

TlsServer::TlsServer(const char *certificate, const char *privateKey, const Limits &limits)
    : httplib::SSLServer(certificate, privateKey), m_limits(limits), m_connections(limits.connectionsPerClient) {}

// Calling listen() again on the bound socket replaces the queue length the library chose.
void TlsServer::widenListenQueue() { ::listen(svr_sock_, kListenQueue); }

bool TlsServer::process_and_close_socket(socket_t sock) {
    const auto accepted = Clock::now();
    // A connection turned away for its address's share is closed before any work is spent on it.
    if (const ClientConnections::Slot slot = m_connections.open(peerAddress(sock), sock); slot) {
        ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
        // When no SSL object can be made, the connection goes unserved but still reaches the
        // shutdown and close below.
        if (SSL *ssl = SSL_new(ssl_context())) {
            SSL_set_fd(ssl, sock);
            serve(sock, ssl, slot, accepted);
            SSL_free(ssl);
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

void TlsServer::serve(int sock, SSL *ssl, const ClientConnections::Slot &slot, Clock::time_point accepted) {
    const auto headDeadline = accepted + m_limits.requestDeadline;
    if (!handshake(ssl, sock, headDeadline)) return;
    BoundedTlsStream stream(ssl, sock,
                            {headDeadline, m_limits.requestDeadline, toDuration(read_timeout_sec_, read_timeout_usec_),
                             toDuration(write_timeout_sec_, write_timeout_usec_)},
                            [&slot] { slot.headArrived(); });
    bool closed = false;
    // Called once, with the flag that asks for closing set, so a connection carries one request
    // and is not kept alive.
    process_request(stream, true, closed, [ssl](httplib::Request &req) { req.ssl = ssl; });
    // The check for earlier output keeps a second reply from following one already begun.
    if (stream.breach() == RequestFraming::Breach::RequestLine && !stream.wroteAnything()) {
        answerLongRequestLine(stream);
        // The request line was never read, so dashes stand in for what it would have told.
        request_log::note(request_log::describe(
            "-", "-", 414, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - accepted).count()));
    }
    // Closing a socket with unread input can make TCP send a reset, and the client may then lose
    // the reply; hence the reading before the close. The time allowed is the shorter of two
    // seconds and the request deadline: a deadline of 500 ms allows 500 ms.
    if (stream.breach() != RequestFraming::Breach::None)
        stream.drain(kDrainBytes, Clock::now() + std::min<Clock::duration>(kDrainTime, m_limits.requestDeadline),
                     kDrainQuiet);
    SSL_shutdown(ssl);
}

} // namespace tavero::devservice

#include "raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tavero::devservice::testing {
namespace {

constexpr timeval kBlockingLimit{5, 0};

} // namespace

RawConnection::RawConnection(int port, const std::string &sourceAddress) {
    m_sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_sock < 0) throw std::runtime_error("socket failed");
    ::setsockopt(m_sock, SOL_SOCKET, SO_SNDTIMEO, &kBlockingLimit, sizeof kBlockingLimit);
    ::setsockopt(m_sock, SOL_SOCKET, SO_RCVTIMEO, &kBlockingLimit, sizeof kBlockingLimit);
    // The local port stays 0, so the kernel picks a free one and bind fixes only the address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, sourceAddress.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // A constructor that throws gets no destructor call, so the socket is closed here.
    if (::bind(m_sock, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(m_sock, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(m_sock);
        throw std::runtime_error("cannot connect from " + sourceAddress);
    }
}

// SSL_set_fd leaves the socket open when the SSL object is freed, so it is closed separately.
RawConnection::~RawConnection() {
    if (m_ssl) SSL_free(m_ssl);
    if (m_ctx) SSL_CTX_free(m_ctx);
    ::close(m_sock);
}

bool RawConnection::startTls() {
    m_ctx = SSL_CTX_new(TLS_client_method());
    m_ssl = m_ctx ? SSL_new(m_ctx) : nullptr;
    if (!m_ssl) return false;
    SSL_set_fd(m_ssl, m_sock);
    return SSL_connect(m_ssl) == 1;
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty() && !m_closed) {
        const auto n = m_ssl ? SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size()))
                             : ::send(m_sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            m_closed = true;
            break;
        }
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return !m_closed;
}

bool RawConnection::closedWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_closed) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{m_sock, POLLIN, 0};
        // Bytes OpenSSL has already decrypted no longer show on the socket, so poll alone could
        // wait for data that is here.
        const bool buffered = m_ssl && SSL_pending(m_ssl) > 0;
        if (!buffered && ::poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) return false;
        char chunk[16384];
        const auto n = m_ssl ? SSL_read(m_ssl, chunk, sizeof chunk) : ::recv(m_sock, chunk, sizeof chunk, 0);
        if (n <= 0) {
            // A TLS record still on its way is not the end.
            if (m_ssl && SSL_get_error(m_ssl, static_cast<int>(n)) == SSL_ERROR_WANT_READ) continue;
            m_closed = true;
            break;
        }
        m_received.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace tavero::devservice::testing

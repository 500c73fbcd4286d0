#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <string>
#include <string_view>

namespace tavero::devservice::testing {

// A connection to the service driven by hand, for clients that misbehave on purpose: it
// connects from a chosen loopback address, may never start TLS, and sends exactly the bytes a
// test gives, as slowly or as many as it likes. Blocking calls give up after a few seconds.
class RawConnection {
public:
    // Throws std::runtime_error when the TCP connection cannot be made.
    RawConnection(int port, const std::string &sourceAddress);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    // The TLS handshake (the service's certificate is not checked: this is a probe).
    bool startTls();
    // All of `bytes`; false once the service has closed or reset the connection.
    bool send(std::string_view bytes);
    // True when the service has closed (or reset) the connection within `timeout`; what it
    // sent before is kept for received().
    bool closedWithin(std::chrono::milliseconds timeout);
    [[nodiscard]] const std::string &received() const { return m_received; }

private:
    int m_sock = -1;
    SSL_CTX *m_ctx = nullptr;
    SSL *m_ssl = nullptr;
    bool m_closed = false;
    std::string m_received;
};

} // namespace tavero::devservice::testing

#pragma once

#include "client_connections.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace tavero::devservice {

// The service's HTTPS server: the library's, with each connection served through
// BoundedTlsStream, so that slow and greedy clients cannot hold its workers. A client address
// has at most `connectionsPerClient` connections in hand at once (see ClientConnections); a
// connection has `requestDeadline` to finish its handshake and send the request's head, and as
// long again for the body.
class TlsServer : public httplib::SSLServer {
public:
    struct Limits {
        std::chrono::milliseconds requestDeadline{10000};
        std::size_t connectionsPerClient = 16;
    };

    TlsServer(const char *certificate, const char *privateKey, const Limits &limits);

    // Call after binding: lets the kernel queue more waiting connections than the library's
    // few, so a burst of connections does not turn away the next client's.
    void widenListenQueue();

private:
    bool process_and_close_socket(socket_t sock) override;
    void serve(int sock, SSL *ssl, const ClientConnections::Slot &slot, std::chrono::steady_clock::time_point accepted);

    Limits m_limits;
    ClientConnections m_connections;
};

} // namespace tavero::devservice

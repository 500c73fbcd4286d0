#pragma once

#include "api/api_endpoint.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace tavero {

// One request as it goes on the wire: method, path on the endpoint's origin, headers in the
// order given, and the body (empty for GET).
struct HttpsRequest {
    QByteArray method; // "GET" or "POST"
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// The complete final reply of an exchange, after any redirects.
struct HttpsReply {
    int status = 0;
    std::optional<QByteArray> contentType;
    QByteArray body; // decompressed when the service used a Content-Encoding
};

// Bounds on what a reply may hold, checked while it arrives: the status line and headers of
// one reply, and its body after decompression. The busiest real dashboard is a few MiB.
inline constexpr std::size_t maxReplyHeaderBytes = std::size_t{64} * 1024;
inline constexpr std::size_t maxReplyBodyBytes = std::size_t{64} * 1024 * 1024;

// At most this many redirects in a row; each must stay on the endpoint's own origin.
inline constexpr int maxRedirects = 5;

// Performs one exchange with libcurl and blocks until it has ended; run it on a worker
// thread. Every request goes out once: nothing is retried, no connection is reused, and a
// redirect is followed only within the endpoint's origin (scheme, host and port).
//
// Throws NetworkException (unreachable, a broken or incomplete reply, a redirect off the
// origin or more than five, `deadline` passed, or `abandon` set), SecureChannelFailure (the
// TLS handshake or the certificate), or ReplyTooLarge.
//
// libcurl, and the dozen libraries it brings, live in a module of their own that is loaded at
// the first exchange (or by startHttpsExchange()): they take some 11 ms to load, which the
// first window need not wait for.
[[nodiscard]] HttpsReply performHttpsExchange(const ApiEndpoint &endpoint, const HttpsRequest &request,
                                              std::chrono::steady_clock::time_point deadline,
                                              const std::atomic<bool> &abandon);

// Loads libcurl's module and starts libcurl unless done already, on the calling thread; another
// thread that asks meanwhile waits for it. A failure is left for the first exchange to report.
void startHttpsExchange() noexcept;

} // namespace tavero

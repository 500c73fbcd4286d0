#pragma once

#include "core/app_export.h"

#include "api/api_endpoint.h"
#include "api/reply_decoder.h"
#include "core/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace tavero {

// The client of the Tavero service: each operation sends one JSON request over HTTPS on a
// connection of its own and resolves to the reply's JSON object. It fails with ApiException
// (an error status), NetworkException (unreachable, a broken reply, a redirect off the
// service's origin, or no complete reply within the time limit), ReplyTooLarge, or passes
// FormatFailure, TypeFailure and SecureChannelFailure on. Each call puts exactly one request
// on the wire per hop; nothing is retried.
//
// A value object holding only the bearer token: when the token changes, the owner replaces
// the whole client. An operation in flight does not depend on the client object staying alive.
class TAVERO_APP_EXPORT TaveroApi {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit TaveroApi(std::optional<QString> token = std::nullopt);
    TaveroApi(ApiEndpoint endpoint, std::optional<QString> token);

    [[nodiscard]] const std::optional<QString> &token() const { return m_token; }
    [[nodiscard]] const ApiEndpoint &endpoint() const { return m_endpoint; }

    QCoro::Task<Json> dashboard() const;
    // The dashboard as the session holds it, in two steps, so that its body can be stored
    // while it is decoded: the reply's arrival, then its decoding into the desk, with the
    // compact text the cache stores (decodeDeskReply).
    struct ArrivedReply {
        // The body, when its decoding may keep it as the compact text (mayKeepText); else empty.
        QByteArray likelyText;
        // Starts the decoding on a worker thread (a reply nobody wants any more is never decoded).
        std::function<QCoro::Task<DecodedDesk>()> decode;
    };
    QCoro::Task<ArrivedReply> dashboardArriving() const;
    QCoro::Task<Json> me() const;
    QCoro::Task<Json> login(const QString &email, const QString &password) const;
    QCoro::Task<Json> sendOtp(const QString &intent, const QString &phone) const;
    QCoro::Task<Json> verifyOtp(const QString &code, const QString &intent, const QString &phone) const;
    QCoro::Task<Json> signup(const QString &email, const QString &name, const QString &password,
                             const QString &restaurant) const;
    QCoro::Task<Json> registerWithProof(const QString &name, const QString &proof, const QString &restaurant) const;

    // Ends every exchange in flight, of every client, within about a second: each fails with
    // NetworkException instead of waiting for its reply or its time limit. Exchanges started
    // later run as usual.
    static void abandonExchangesInFlight();

    // Loads the HTTPS transport (libcurl's module) and starts it on one of the threads that
    // exchanges run on, so that the first exchange need not wait for either.
    static void prepareTransport();

    // The headers of every request, in the order they are sent. A token that does not fit
    // in a header is treated as absent.
    [[nodiscard]] Headers headers() const;

    // True when the token holds no control character (CR and LF among them) and its
    // Authorization line fits in the header bound of a reply (maxReplyHeaderBytes).
    [[nodiscard]] static bool fitsInAHeader(const QString &token);

private:
    QCoro::Task<Json> get(const QString &path) const;
    QCoro::Task<Json> post(const QString &path, const Json &body) const;

    ApiEndpoint m_endpoint;
    std::optional<QString> m_token;
};

} // namespace tavero

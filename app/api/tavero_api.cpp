#include "api/tavero_api.h"

#include "api/failures.h"
#include "api/reply_decoder.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace tavero {
namespace {

using Headers = TaveroApi::Headers;

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

bool isSocketLevel(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        // Proxy failures are failures to reach the service too.
        return error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError;
    }
}

bool isHttpLevel(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return true;
    default:
        return false;
    }
}

QNetworkRequest buildRequest(const ApiEndpoint &endpoint, const QString &path, const Headers &headers) {
    QUrl url = endpoint.origin;
    url.setPath(path);
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!endpoint.extraCaCertificates.isEmpty()) tls.addCaCertificates(endpoint.extraCaCertificates);
    request.setSslConfiguration(tls);
    return request;
}

// Replies up to this size are decoded at once; larger ones (a dashboard of a busy day can
// hold thousands of bills) on a pool thread, so the UI thread does not stall on parsing.
constexpr qsizetype decodeInPlaceLimit = 64 * 1024;

QFuture<std::shared_ptr<Json>> decodeOnPoolThread(int status, std::optional<QByteArray> contentType,
                                                  QByteArray body) {
    auto promise = std::make_shared<QPromise<std::shared_ptr<Json>>>();
    QFuture<std::shared_ptr<Json>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, status, contentType = std::move(contentType),
                                          body = std::move(body)] {
        try {
            promise->addResult(std::make_shared<Json>(decodeReply(status, contentType, body)));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// One whole exchange on a network manager of its own, so nothing (connections, cookies,
// TLS sessions) is shared with any other call. Everything it needs is passed by value: the
// client that started it may be replaced while it runs.
QCoro::Task<Json> exchange(ApiEndpoint endpoint, QByteArray method, QString path, Headers headers,
                           QByteArray body) {
    // Deleted later, not here: the coroutine resumes inside the reply's own signals.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    manager->setStrictTransportSecurityEnabled(false);

    const QNetworkRequest request = buildRequest(endpoint, path, headers);
    QNetworkReply *reply = method == "GET" ? manager->get(request) : manager->post(request, body);

    // The limit covers the whole exchange, not just inactivity: connect, send, status,
    // headers and the complete body.
    bool timedOut = false;
    auto *limit = new QTimer(manager.get());
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    QObject::connect(limit, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    QStringList tlsErrors;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&tlsErrors](const QList<QSslError> &errors) {
        for (const QSslError &error : errors) tlsErrors << error.errorString();
    });
    limit->start(endpoint.timeLimit);

    if (!reply->isFinished()) co_await qCoro(reply).waitForFinished();
    limit->stop();

    if (timedOut) throw NetworkException(messages::tookTooLong);
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::SslHandshakeFailedError) {
        const QString detail = tlsErrors.isEmpty() ? reply->errorString() : tlsErrors.join(QStringLiteral("; "));
        throw SecureChannelFailure("The secure connection to Tavero failed: " + detail.toStdString());
    }
    if (isSocketLevel(error) || isHttpLevel(error)) throw NetworkException(messages::couldNotReach);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw NetworkException(messages::couldNotReach);
    QByteArray replyBody = reply->readAll();
    std::optional<QByteArray> contentType =
        reply->hasRawHeader("Content-Type") ? std::optional(reply->rawHeader("Content-Type")) : std::nullopt;
    if (replyBody.size() <= decodeInPlaceLimit) co_return decodeReply(status.toInt(), contentType, replyBody);

    auto decoding = decodeOnPoolThread(status.toInt(), std::move(contentType), std::move(replyBody));
    const std::shared_ptr<Json> decoded = co_await decoding; // shared, so the result is not copied
    co_return std::move(*decoded);
}

} // namespace

TaveroApi::TaveroApi(std::optional<QString> token) : TaveroApi(ApiEndpoint::fromBuildSettings(), std::move(token)) {}

TaveroApi::TaveroApi(ApiEndpoint endpoint, std::optional<QString> token)
    : m_endpoint(std::move(endpoint)), m_token(std::move(token)) {}

Headers TaveroApi::headers() const {
    Headers headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (m_token && !m_token->isEmpty()) headers.append({"Authorization", "Bearer " + m_token->toUtf8()});
    return headers;
}

QCoro::Task<Json> TaveroApi::get(const QString &path) const {
    return exchange(m_endpoint, "GET", path, headers(), {});
}

QCoro::Task<Json> TaveroApi::post(const QString &path, const Json &body) const {
    // Compact, members in insertion order, non-ASCII written as itself (UTF-8).
    return exchange(m_endpoint, "POST", path, headers(), QByteArray::fromStdString(body.dump()));
}

QCoro::Task<Json> TaveroApi::dashboard() const { return get(QStringLiteral("/api/native/dashboard")); }

QCoro::Task<Json> TaveroApi::me() const { return get(QStringLiteral("/api/native/me")); }

QCoro::Task<Json> TaveroApi::login(const QString &email, const QString &password) const {
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    return post(QStringLiteral("/api/native/login"), body);
}

QCoro::Task<Json> TaveroApi::sendOtp(const QString &intent, const QString &phone) const {
    Json body = Json::object();
    body["channel"] = "phone";
    body["intent"] = intent.toStdString();
    body["phone"] = phone.toStdString();
    return post(QStringLiteral("/api/native/otp/send"), body);
}

QCoro::Task<Json> TaveroApi::verifyOtp(const QString &code, const QString &intent, const QString &phone) const {
    Json body = Json::object();
    body["channel"] = "phone";
    body["intent"] = intent.toStdString();
    body["code"] = code.toStdString();
    body["phone"] = phone.toStdString();
    return post(QStringLiteral("/api/native/otp/verify"), body);
}

QCoro::Task<Json> TaveroApi::signup(const QString &email, const QString &name, const QString &password,
                                    const QString &restaurant) const {
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    body["restaurant"] = restaurant.toStdString();
    body["kind"] = "restaurant";
    return post(QStringLiteral("/api/native/signup"), body);
}

QCoro::Task<Json> TaveroApi::registerWithProof(const QString &name, const QString &proof,
                                               const QString &restaurant) const {
    Json body = Json::object();
    body["proof"] = proof.toStdString();
    body["name"] = name.toStdString();
    body["restaurant"] = restaurant.toStdString();
    body["kind"] = "restaurant";
    return post(QStringLiteral("/api/native/otp/register"), body);
}

} // namespace tavero

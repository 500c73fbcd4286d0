#include "api/tavero_api.h"

#include "api/https_exchange.h"
#include "api/reply_decoder.h"
#include "core/failures.h"
#include "core/job_threads.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

namespace tavero {
namespace {

using Headers = TaveroApi::Headers;

// The threads that exchanges block on while libcurl works, one per exchange in flight.
// Exchanges can be abandoned (libcurl checks at least once a second), those in flight when
// the application ends or a session stops, before the threads are joined at exit.
class ExchangeThreads {
public:
    static ExchangeThreads &instance() {
        static ExchangeThreads threads;
        return threads;
    }

    ~ExchangeThreads() {
        abandonInFlight();
        m_threads.waitForDone();
    }

    // Performs the exchange and decodes its reply, both on a worker thread: the UI thread
    // neither waits for the network nor parses a large dashboard. The decoded reply is moved
    // to the awaiting coroutine, never copied.
    template <typename Decode> auto start(ApiEndpoint endpoint, HttpsRequest request, Decode decode) {
        const auto deadline = std::chrono::steady_clock::now() + endpoint.timeLimit;
        return m_threads.run([endpoint = std::move(endpoint), request = std::move(request), deadline,
                              abandon = currentAbandonFlag(), decode] {
            const HttpsReply reply = performHttpsExchange(endpoint, request, deadline, *abandon);
            return decode(reply.status, reply.contentType, reply.body);
        });
    }

    // Runs a job on one of the threads, as the decoding of an exchange that came without one.
    template <typename Job> auto run(Job job) { return m_threads.run(std::move(job)); }
    // Runs a job on one of the threads that nobody waits for. The HTTPS transport starts here:
    // the threads that touch libcurl and OpenSSL are these, which the application's object
    // does not take down (Qt's global pool it does, while it ends).
    template <typename Job> void post(Job job) { m_threads.post(std::move(job)); }

    // Sets the flag of every exchange started so far; later ones get a flag of their own.
    void abandonInFlight() {
        const std::lock_guard lock(m_mutex);
        m_abandon->store(true);
        m_abandon = std::make_shared<std::atomic<bool>>(false);
    }

private:
    ExchangeThreads() = default;

    std::shared_ptr<const std::atomic<bool>> currentAbandonFlag() {
        const std::lock_guard lock(m_mutex);
        return m_abandon;
    }

    std::mutex m_mutex;
    std::shared_ptr<std::atomic<bool>> m_abandon = std::make_shared<std::atomic<bool>>(false);
    JobThreads m_threads{64};
};

// One whole exchange. Everything it needs is passed by value: the client that started it
// may be replaced while it runs.
QCoro::Task<Json> exchange(ApiEndpoint endpoint, QByteArray method, QString path, Headers headers, QByteArray body) {
    auto running = ExchangeThreads::instance().start(
        std::move(endpoint), HttpsRequest{std::move(method), std::move(path), std::move(headers), std::move(body)},
        decodeReply);
    co_return co_await std::move(running);
}

QCoro::Task<DecodedDesk> decodeDesk(HttpsReply reply) {
    auto decoding = ExchangeThreads::instance().run(
        [reply = std::move(reply)] { return decodeDeskReply(reply.status, reply.contentType, reply.body); });
    co_return co_await std::move(decoding);
}

QCoro::Task<TaveroApi::ArrivedReply> getArriving(ApiEndpoint endpoint, QString path, Headers headers) {
    struct Arrived {
        HttpsReply reply;
        bool mayKeepText;
    };
    auto running = ExchangeThreads::instance().start(
        std::move(endpoint), HttpsRequest{"GET", std::move(path), std::move(headers), {}},
        [](int status, const std::optional<QByteArray> &contentType, const QByteArray &body) {
            return Arrived{{status, contentType, body}, mayKeepText(status, contentType, body)};
        });
    Arrived arrived = co_await std::move(running);
    QByteArray likelyText = arrived.mayKeepText ? arrived.reply.body : QByteArray();
    co_return TaveroApi::ArrivedReply{std::move(likelyText),
                                      [reply = std::move(arrived.reply)] { return decodeDesk(reply); }};
}

} // namespace

void TaveroApi::abandonExchangesInFlight() { ExchangeThreads::instance().abandonInFlight(); }

void TaveroApi::prepareTransport() { ExchangeThreads::instance().post(startHttpsExchange); }

TaveroApi::TaveroApi(std::optional<QString> token) : TaveroApi(ApiEndpoint::fromBuildSettings(), std::move(token)) {}

TaveroApi::TaveroApi(ApiEndpoint endpoint, std::optional<QString> token)
    : m_endpoint(std::move(endpoint)), m_token(std::move(token)) {}

// A token that could end a header line, or holds any other control character, is never
// sent: it would let whoever wrote it (a reply, the cache file) add header lines of their own.
// Nor is one whose Authorization line would be larger than the header block the client takes
// from a reply: no service needs more, and some stall on it until the time limit.
bool TaveroApi::fitsInAHeader(const QString &token) {
    constexpr std::size_t lineAroundToken = std::string_view("Authorization: Bearer \r\n").size();
    if (lineAroundToken + static_cast<std::size_t>(token.toUtf8().size()) > maxReplyHeaderBytes) return false;
    return std::none_of(token.cbegin(), token.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

Headers TaveroApi::headers() const {
    Headers headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (m_token && !m_token->isEmpty() && fitsInAHeader(*m_token))
        headers.append({"Authorization", "Bearer " + m_token->toUtf8()});
    return headers;
}

QCoro::Task<Json> TaveroApi::get(const QString &path) const { return exchange(m_endpoint, "GET", path, headers(), {}); }

QCoro::Task<Json> TaveroApi::post(const QString &path, const Json &body) const {
    // Compact, members in insertion order, non-ASCII written as itself (UTF-8).
    return exchange(m_endpoint, "POST", path, headers(), QByteArray::fromStdString(body.dump()));
}

QCoro::Task<Json> TaveroApi::dashboard() const { return get(QStringLiteral("/api/native/dashboard")); }

QCoro::Task<TaveroApi::ArrivedReply> TaveroApi::dashboardArriving() const {
    return getArriving(m_endpoint, QStringLiteral("/api/native/dashboard"), headers());
}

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

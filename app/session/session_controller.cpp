#include "session/session_controller.h"

#include "api/payloads.h"
#include "cache/local_cache.h"
#include "cache/local_date_time.h"
#include "core/failures.h"
#include "core/free_aside.h"
#include "platform/network_links.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <utility>

namespace tavero {
namespace {

const QString sessionExpired = QStringLiteral("Session expired. Log in again.");
const QString codeLoginRefused = QStringLiteral("Could not sign in with that code.");

SessionController::JsonPtr shared(std::optional<Json> value) {
    return value ? std::make_shared<const Json>(std::move(*value)) : nullptr;
}

SessionController::JsonPtr orEmptyObject(const SessionController::JsonPtr &value) {
    return value ? value : std::make_shared<const Json>(Json::object());
}

SessionController::JsonPtr jsonText(const QString &text) { return std::make_shared<const Json>(text.toStdString()); }

// The present object when the new one holds the same: a user or venue that did not change
// keeps its pointer, which tells the screens that nothing changed.
SessionController::JsonPtr unlessUnchanged(const SessionController::JsonPtr &present, SessionController::JsonPtr next) {
    if (present && next && *present == *next) return present;
    return next;
}

// Whether two documents hold the same, decided on a pool thread: comparing two desks of
// 100,000 bills takes 10 to 50 ms. The pool thread may drop the last reference to either:
// it frees it there, not on the UI thread.
QFuture<bool> sameContents(SessionController::JsonPtr a, SessionController::JsonPtr b) {
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, a = std::move(a), b = std::move(b)]() mutable {
        promise->addResult(a && b && (a == b || *a == *b));
        promise->finish();
        freeAside(std::move(a));
        freeAside(std::move(b));
    });
    return future;
}

} // namespace

SessionController::SessionController(SessionDependencies dependencies, QObject *parent)
    : QObject(parent),
      m_cache(dependencies.cache ? *dependencies.cache : LocalCache::instance()),
      m_links(dependencies.links ? std::move(dependencies.links) : std::make_shared<platform::PluginLinkQuery>()),
      m_now(std::move(dependencies.now)),
      m_endpoint(dependencies.endpoint.value_or(ApiEndpoint::fromBuildSettings())),
      m_api(m_endpoint, std::nullopt) {}

SessionController::~SessionController() = default;

QDateTime SessionController::now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }

const Json &SessionController::stats() const { return payloads::statsView(m_dashboard.get()); }

std::vector<Json> SessionController::openOrders() const { return payloads::objectEntries(stats(), "orders"); }

std::vector<Json> SessionController::kitchenTickets() const { return payloads::objectEntries(stats(), "kitchen"); }

void SessionController::replaceApi(std::optional<QString> token) {
    m_api = TaveroApi(m_endpoint, std::move(token));
    ++m_generation;
}

QCoro::Task<void> SessionController::boot() {
    m_loading = true;
    notify();
    m_token = co_await m_cache.getString(QStringLiteral("token"));
    m_user = shared(co_await m_cache.getJson(QStringLiteral("user")));
    m_venue = shared(co_await m_cache.getJson(QStringLiteral("venue")));
    m_dashboard = shared(co_await m_cache.getJson(QStringLiteral("dashboard")));
    if (const auto synced = co_await m_cache.getString(QStringLiteral("lastSyncedAt")); synced && !synced->isEmpty())
        m_lastSyncedAt = parseIsoDateTime(*synced);
    returnFreedMemory();

    replaceApi(m_token);
    if (isSignedIn()) {
        try {
            co_await refresh();
        } catch (...) {
            // The restored session stands even when clearing a refused one failed.
        }
    }
    m_loading = false;
    notify();
}

QCoro::Task<void> SessionController::logout() {
    m_token.reset();
    m_user.reset();
    m_venue.reset();
    freeAside(std::exchange(m_dashboard, nullptr));
    m_lastSyncedAt.reset();
    replaceApi(std::nullopt);
    co_await m_cache.clearSession();
    notify();
}

QCoro::Task<bool> SessionController::hasLink() {
    QStringList linkNames;
    try {
        linkNames = co_await m_links->check();
    } catch (...) {
        co_return true; // a link query that fails must not keep the desk from trying the service
    }
    co_return platform::anyLinkUp(linkNames);
}

QCoro::Task<bool> SessionController::writeForSession(quint64 session, std::vector<CacheWrite> writes) {
    if (m_generation != session) co_return false;
    co_await m_cache.apply(std::move(writes));
    co_return m_generation == session;
}

QCoro::Task<void> SessionController::refresh() {
    if (!isSignedIn()) co_return;
    const quint64 session = m_generation;
    const auto overtaken = [this, session] { return m_generation != session; };

    const bool link = co_await hasLink();
    if (overtaken()) co_return;
    if (!link) {
        m_online = false;
        notify();
        co_return;
    }

    std::exception_ptr failure;
    try {
        const Json meReply = co_await m_api.me();
        if (overtaken()) co_return;
        m_user = unlessUnchanged(m_user, shared(payloads::optionalObject(meReply, "user")));
        m_venue = unlessUnchanged(m_venue, shared(payloads::optionalObject(meReply, "venue")));

        Json dashboard = co_await m_api.dashboard();
        if (overtaken()) co_return;
        JsonPtr previous = std::exchange(m_dashboard, std::make_shared<const Json>(std::move(dashboard)));
        JsonPtr fresh = m_dashboard;
        // Compared on a pool thread while the cache is written.
        QFuture<bool> unchanged = sameContents(previous, fresh);
        m_lastSyncedAt = now();

        std::vector<CacheWrite> writes{
            {QStringLiteral("user"), orEmptyObject(m_user)},
            {QStringLiteral("venue"), orEmptyObject(m_venue)},
            {QStringLiteral("dashboard"), fresh},
            {QStringLiteral("lastSyncedAt"), jsonText(toIsoLocalText(*m_lastSyncedAt))},
        };
        if (!co_await writeForSession(session, std::move(writes))) {
            freeAside(std::move(previous)); // overtaken: neither is the session's any more
            freeAside(std::move(fresh));
            co_return;
        }
        // The same desk again, the most common sync: the screens keep the document they
        // already show, and know by its pointer that nothing changed.
        if (co_await unchanged && m_dashboard == fresh) m_dashboard = previous;
        freeAside(std::move(previous)); // the one of the two no longer held
        freeAside(std::move(fresh));
        m_online = true;
        m_error.reset();
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        if (overtaken()) co_return;
        bool tokenRefused = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            // The service answered: its message is always shown, except that a refused token
            // ends the session first (logout's listeners still see the error of before).
            m_online = true;
            tokenRefused = e.statusCode == 401;
            if (!tokenRefused) m_error = e.message;
        } catch (const NetworkException &e) {
            m_online = false;
            if (!m_dashboard) m_error = e.message;
        } catch (...) {
            m_online = false;
            if (!m_dashboard) m_error = failureText(failure, OtherFailures::Described);
        }
        if (tokenRefused) {
            co_await logout();
            m_error = sessionExpired;
        }
    }
    notify();
}

QCoro::Task<void> SessionController::acceptAuth(Json reply) {
    // The whole reply is checked before anything is taken: a reply that fails leaves the
    // session exactly as it was (signed out, for a first sign-in).
    std::optional<QString> token = payloads::optionalText(reply, "token");
    if (token && !TaveroApi::fitsInAHeader(*token))
        throw TypeFailure("The reply's \"token\" holds a control character or is too long for a header.");
    JsonPtr user = shared(payloads::optionalObject(reply, "user"));
    JsonPtr venue = shared(payloads::optionalObject(reply, "venue"));
    m_token = std::move(token);
    m_user = std::move(user);
    m_venue = std::move(venue);
    replaceApi(m_token);
    const quint64 session = m_generation;

    // A sign-out that stopped half-way can leave an earlier account's desk behind, in memory
    // or only in the file. It must never show under the new account, not even when the
    // first refresh fails, nor after a restart.
    freeAside(std::exchange(m_dashboard, nullptr));
    m_lastSyncedAt.reset();
    std::vector<CacheWrite> writes{
        {QStringLiteral("dashboard"), nullptr},
        {QStringLiteral("lastSyncedAt"), nullptr},
        {QStringLiteral("token"), jsonText(m_token.value_or(QString()))},
        {QStringLiteral("user"), orEmptyObject(m_user)},
        {QStringLiteral("venue"), orEmptyObject(m_venue)},
    };
    if (!co_await writeForSession(session, std::move(writes))) co_return;
    m_online = true;
    co_await refresh();
    notify();
}

QCoro::Task<void> SessionController::login(QString email, QString password) {
    m_error.reset();
    notify();
    co_await acceptAuth(co_await m_api.login(email, password));
}

QCoro::Task<Json> SessionController::sendOtp(QString intent, QString phone) {
    co_return co_await m_api.sendOtp(intent, phone);
}

QCoro::Task<void> SessionController::verifyOtpLogin(QString code, QString phone) {
    m_error.reset();
    notify();
    const Json reply = co_await m_api.verifyOtp(code, QStringLiteral("login"), phone);
    if (!payloads::hasTokenText(reply)) throw ApiException(codeLoginRefused, 0);
    co_await acceptAuth(reply);
}

QCoro::Task<void> SessionController::signup(QString email, QString name, QString password, QString restaurant) {
    m_error.reset();
    notify();
    co_await acceptAuth(co_await m_api.signup(email, name, password, restaurant));
}

QCoro::Task<Json> SessionController::verifyOtpSignup(QString code, QString phone) {
    co_return co_await m_api.verifyOtp(code, QStringLiteral("signup"), phone);
}

QCoro::Task<void> SessionController::completeOtpSignup(QString name, QString proof, QString restaurant) {
    m_error.reset();
    notify();
    co_await acceptAuth(co_await m_api.registerWithProof(name, proof, restaurant));
}

} // namespace tavero

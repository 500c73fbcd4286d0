#include "session/session_controller.h"

#include "api/payloads.h"
#include "cache/local_cache.h"
#include "cache/local_date_time.h"
#include "cache/pending_value.h"
#include "core/failures.h"
#include "core/free_aside.h"
#include "core/job_threads.h"
#include "core/json_text.h"
#include "platform/network_links.h"

#include <exception>
#include <type_traits>
#include <utility>

namespace tavero {
namespace {

const QString sessionExpired = QStringLiteral("Session expired. Log in again.");
const QString codeLoginRefused = QStringLiteral("Could not sign in with that code.");

SessionController::JsonPtr shared(std::optional<Json> value) {
    return value ? sharedDocument(std::move(*value)) : nullptr;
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

// Whether two desks hold the same, decided on a pool thread, which starts at once: comparing
// two desks of 100,000 bills takes milliseconds. The pool thread may drop the last reference
// to either: it frees it there, not on the UI thread.
QCoro::Task<bool> sameContents(DeskPtr a, DeskPtr b) {
    auto comparing = JobThreads::shared().run([a = std::move(a), b = std::move(b)]() mutable {
        const bool same = a && b && (a == b || *a == *b);
        freeAside(std::move(a));
        freeAside(std::move(b));
        return same;
    });
    co_return co_await std::move(comparing);
}

// What `read` resolves to, or nothing when it fails: the first failure is kept in `failure`.
template <typename Value> QCoro::Task<Value> settled(QCoro::Task<Value> read, std::exception_ptr &failure) {
    try {
        co_return co_await std::move(read);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    co_return Value{};
}

// The stored desk, parsed on the cache's thread where its text lies; null when none is stored.
QCoro::Task<DeskPtr> readDesk(LocalCache &cache) {
    DeskPtr desk;
    const QString key = QStringLiteral("dashboard");
    co_await cache.readText(key, [&desk, &key](std::string_view text) {
        try {
            DeskDocument parsed = DeskDocument::parse(text);
            if (!parsed.document().is_object())
                throw TypeFailure("The cached value of \"" + key.toStdString() + "\" is " +
                                  kindInWords(parsed.document()) + ", not an object.");
            desk = std::make_shared<const DeskDocument>(std::move(parsed));
        } catch (const JsonTextRefused &refused) {
            throw FormatFailure("The cached value of \"" + key.toStdString() + "\" " +
                                (refused.reason == JsonTextRefused::Reason::TooDeep ? "is nested too deeply to read."
                                                                                    : "is not valid JSON."));
        }
    });
    co_return desk;
}

} // namespace

// Thrown by stillCurrent when the client a step was started with was replaced while it
// waited (a sign-out or another sign-in): its results belong to a session that ended.
struct SessionController::Overtaken {};

template <typename T> QCoro::Task<T> SessionController::stillCurrent(quint64 client, QCoro::Task<T> step) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(step);
            if (m_clientReplacements != client) throw Overtaken{};
        } else {
            T result = co_await std::move(step);
            if (m_clientReplacements != client) {
                dropAside(std::move(result));
                throw Overtaken{};
            }
            co_return result;
        }
    } catch (...) {
        // A failure of an overtaken step is its session's, too.
        if (m_clientReplacements != client) throw Overtaken{};
        throw;
    }
}

QCoro::Task<bool> SessionController::unlessOvertaken(QCoro::Task<void> steps) {
    bool overtaken = false;
    try {
        co_await std::move(steps);
    } catch (const Overtaken &) {
        overtaken = true;
    }
    co_return !overtaken;
}

SessionController::SessionController(SessionDependencies dependencies, QObject *parent)
    : QObject(parent),
      m_cache(dependencies.cache ? *dependencies.cache : LocalCache::instance()),
      m_links(dependencies.links ? std::move(dependencies.links) : std::make_shared<platform::PluginLinkQuery>()),
      m_now(std::move(dependencies.now)),
      m_endpoint(dependencies.endpoint.value_or(ApiEndpoint::fromBuildSettings())),
      m_api(m_endpoint, std::nullopt) {}

SessionController::~SessionController() = default;

QDateTime SessionController::now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }

const Json &SessionController::stats() const {
    return m_dashboard ? m_dashboard->stats() : payloads::statsView(nullptr);
}

std::vector<Json> SessionController::openOrders() const {
    return m_dashboard ? m_dashboard->objectEntries(DeskDocument::List::Orders) : std::vector<Json>();
}

std::vector<Json> SessionController::kitchenTickets() const {
    return m_dashboard ? m_dashboard->objectEntries(DeskDocument::List::Kitchen) : std::vector<Json>();
}

void SessionController::replaceApi(std::optional<QString> token) {
    m_api = TaveroApi(m_endpoint, std::move(token));
    ++m_clientReplacements;
}

QCoro::Task<void> SessionController::boot() {
    m_loading = true;
    notify();
    m_token = co_await m_cache.getString(QStringLiteral("token"));
    // The rest is read while the window goes up (the token's arrival shows it, and the UI
    // thread is busy with that for a tenth of a second): the four reads are given now, run on
    // the cache's thread in this order, and a large desk is parsed there meanwhile.
    auto userRead = m_cache.getJson(QStringLiteral("user"));
    auto venueRead = m_cache.getJson(QStringLiteral("venue"));
    auto dashboardRead = readDesk(m_cache);
    auto lastSyncedRead = m_cache.getString(QStringLiteral("lastSyncedAt"));
    emit tokenRestored();
    // Each is awaited, also after one failed, so that none is still running once boot ends;
    // then the first failure ends boot.
    std::exception_ptr failure;
    std::optional<Json> user = co_await settled(std::move(userRead), failure);
    std::optional<Json> venue = co_await settled(std::move(venueRead), failure);
    DeskPtr dashboard = co_await settled(std::move(dashboardRead), failure);
    const std::optional<QString> synced = co_await settled(std::move(lastSyncedRead), failure);
    if (failure) std::rethrow_exception(failure);
    m_user = shared(std::move(user));
    m_venue = shared(std::move(venue));
    m_dashboard = std::move(dashboard);
    if (synced && !synced->isEmpty()) m_lastSyncedAt = parseIsoDateTime(*synced);
    returnFreedMemory();

    if (m_stopped) co_return;
    replaceApi(m_token);
    if (isSignedIn()) {
        try {
            co_await refresh();
        } catch (...) {
            // The restored session stands even when clearing a refused one failed.
        }
    }
    if (m_stopped) co_return;
    m_loading = false;
    notify();
}

void SessionController::stop() {
    m_stopped = true;
    ++m_clientReplacements; // what runs now is overtaken, as by a replaced client
    TaveroApi::abandonExchangesInFlight();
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

QCoro::Task<void> SessionController::sync(quint64 client) {
    if (!co_await stillCurrent(client, hasLink())) {
        m_online = false;
        co_return;
    }
    const Json meReply = co_await stillCurrent(client, m_api.me());
    m_user = unlessUnchanged(m_user, shared(payloads::optionalObject(meReply, "user")));
    m_venue = unlessUnchanged(m_venue, shared(payloads::optionalObject(meReply, "venue")));

    TaveroApi::ArrivedReply arrived = co_await stillCurrent(client, m_api.dashboardArriving());
    auto decoding = arrived.decode();
    // A successful reply's body, as a rule already the compact text the cache keeps, is stored
    // while it is decoded (a tenth of a second for a desk of 100,000 bills): the transaction
    // writes it, waits for the decoding and commits only what that confirms; a failed
    // decoding undoes it all.
    std::shared_ptr<PendingValue> pending;
    std::optional<QCoro::Task<void>> writing;
    const QDateTime syncedAt = now();
    const auto writesFor = [&](QByteArray text) {
        return std::vector<CacheWrite>{
            {QStringLiteral("user"), orEmptyObject(m_user)},
            {QStringLiteral("venue"), orEmptyObject(m_venue)},
            {QStringLiteral("dashboard"), nullptr, std::move(text), pending},
            {QStringLiteral("lastSyncedAt"), jsonText(toIsoLocalText(syncedAt))},
        };
    };
    if (!arrived.likelyText.isEmpty()) {
        pending = std::make_shared<PendingValue>();
        writing.emplace(m_cache.apply(writesFor(arrived.likelyText)));
    }
    // However this coroutine ends, the transaction waiting for the decoding is told.
    const PendingValue::Withdrawal unlessConfirmed(pending);
    std::optional<DecodedDesk> dashboard;
    std::exception_ptr failure;
    try {
        dashboard = co_await stillCurrent(client, std::move(decoding));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (writing) {
            pending->withdraw();
            try {
                co_await std::move(*writing); // undone: nothing of this sync stays in the file
            } catch (...) {
            }
        }
        std::rethrow_exception(failure);
    }
    DeskPtr previous = std::exchange(m_dashboard, std::make_shared<const DeskDocument>(std::move(dashboard->desk)));
    DeskPtr fresh = m_dashboard;
    if (pending && dashboard->textIsBody)
        pending->confirmText();
    else if (pending)
        pending->confirmReplacement(std::move(dashboard->compactText));
    // Compared on a pool thread while the cache is written.
    QCoro::Task<bool> unchanged = sameContents(previous, fresh);
    m_lastSyncedAt = syncedAt;

    if (!writing) writing.emplace(m_cache.apply(writesFor(std::move(dashboard->compactText))));
    try {
        co_await stillCurrent(client, std::move(*writing));
    } catch (...) {
        freeAside(std::move(previous)); // overtaken or failed: neither may be the session's any more
        freeAside(std::move(fresh));
        throw;
    }
    // The same desk again, the most common sync: the screens keep the document they
    // already show, and know by its pointer that nothing changed.
    if (co_await unchanged && m_dashboard == fresh) m_dashboard = previous;
    freeAside(std::move(previous)); // the one of the two no longer held
    freeAside(std::move(fresh));
    m_online = true;
    m_error.reset();
}

QCoro::Task<void> SessionController::refresh() {
    if (!isSignedIn()) co_return;
    bool current = true;
    std::exception_ptr failure;
    try {
        auto syncing = sync(m_clientReplacements);
        current = co_await unlessOvertaken(std::move(syncing));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current) co_return;

    // The failure is sorted out of its handler: a refused token ends the session, which
    // awaits the cache, and a catch handler may not co_await.
    if (failure) {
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
    const quint64 client = m_clientReplacements;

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
    auto writing = stillCurrent(client, m_cache.apply(std::move(writes)));
    if (!co_await unlessOvertaken(std::move(writing))) co_return;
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

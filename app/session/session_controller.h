#pragma once

#include "core/app_export.h"

#include "api/desk_document.h"
#include "api/tavero_api.h"
#include "cache/local_cache.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavero {

namespace platform {
class LinkQuery;
}

// What a session is built from. Defaults are what the application uses: the shared cache,
// the service of the build settings, the host's network-link plug-in and the system clock.
struct SessionDependencies {
    LocalCache *cache = nullptr;                // nullptr: LocalCache::instance()
    std::optional<ApiEndpoint> endpoint;        // nullopt: the build settings
    std::shared_ptr<platform::LinkQuery> links; // nullptr: the host's plug-in
    std::function<QDateTime()> now;             // empty: the local system clock
};

// The one session of the application: the signed-in user and venue, the last synced desk
// and whether the service was reached. It restores itself from the cache, syncs with the
// service, signs in, signs up and signs out. Each change a screen must show ends in one
// emission of notified(), at fixed points of each operation.
//
// A refresh whose session ended while it ran (logout, or another sign-in) drops its
// results: nothing of a signed-out account goes back into memory or onto disk.
class TAVERO_APP_EXPORT SessionController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY notified)
    Q_PROPERTY(bool online READ online NOTIFY notified)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY notified)
    Q_PROPERTY(QString error READ errorText NOTIFY notified)

public:
    using JsonPtr = std::shared_ptr<const Json>;

    explicit SessionController(SessionDependencies dependencies = {}, QObject *parent = nullptr);
    ~SessionController() override;

    // Fields. JSON objects are never changed in place: a change assigns a new object.
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool online() const { return m_online; }
    [[nodiscard]] const std::optional<QString> &token() const { return m_token; }
    [[nodiscard]] JsonPtr user() const { return m_user; }
    [[nodiscard]] JsonPtr venue() const { return m_venue; }
    [[nodiscard]] DeskPtr dashboard() const { return m_dashboard; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::optional<QDateTime> &lastSyncedAt() const { return m_lastSyncedAt; }
    [[nodiscard]] const TaveroApi &api() const { return m_api; }

    // Views, computed anew on each read.
    [[nodiscard]] bool isSignedIn() const { return m_token && !m_token->isEmpty(); }
    [[nodiscard]] const Json &stats() const;
    [[nodiscard]] std::vector<Json> openOrders() const;
    [[nodiscard]] std::vector<Json> kitchenTickets() const;
    [[nodiscard]] QString errorText() const { return m_error.value_or(QString()); }

    // Restores the session from the cache and, with a non-empty token, syncs once (its
    // failures are dropped). Cache failures pass to the caller with `loading` still set.
    QCoro::Task<void> boot();
    // Forgets the session in memory and in the cache.
    QCoro::Task<void> logout();
    // Ends the session's work for good, as the application closes: a boot or a refresh in
    // flight stops at its next wait, changes nothing more in memory or on disk and notifies
    // no more; exchanges in flight are abandoned (they fail within about a second).
    void stop();
    // Fetches user, venue and dashboard and caches them. Handles every failure of the sync
    // itself; raises only when clearing the cache after a refused token fails.
    QCoro::Task<void> refresh();

    // Sign-in and sign-up. They raise every failure of the service call or of accepting
    // the reply unchanged.
    QCoro::Task<void> login(QString email, QString password);
    QCoro::Task<Json> sendOtp(QString intent, QString phone);
    QCoro::Task<void> verifyOtpLogin(QString code, QString phone);
    QCoro::Task<void> signup(QString email, QString name, QString password, QString restaurant);
    QCoro::Task<Json> verifyOtpSignup(QString code, QString phone);
    QCoro::Task<void> completeOtpSignup(QString name, QString proof, QString restaurant);

signals:
    // The session changed in a way a screen must show.
    void notified();
    // Boot has read the stored token and goes on with the rest of the stored session (and a
    // refresh when it is signed in). Not a notification: nothing a screen shows changed.
    // Start-up uses it to put the window up with the splash only when boot will take long.
    void tokenRestored();

private:
    // One write of the session's state to the cache: a value, or nullptr to remove the key.
    using CacheWrite = LocalCache::Change;
    // Raised by stillCurrent; caught only by unlessOvertaken.
    struct Overtaken;
    // Awaits `step`, then throws Overtaken when the client was replaced (a sign-out or
    // another sign-in) since `client`, the count of replacements when the step began:
    // nothing of an ended session goes back into memory or onto disk. A step's failure is
    // Overtaken too when the client was replaced.
    template <typename T> QCoro::Task<T> stillCurrent(quint64 client, QCoro::Task<T> step);
    // Awaits `steps`; false when they ended in Overtaken, which ends here.
    QCoro::Task<bool> unlessOvertaken(QCoro::Task<void> steps);
    // A refresh's link check, requests and cache writes, for the session whose count of
    // client replacements is `client`. The writes go to the cache in one transaction; a
    // sign-out that comes while they are queued or running clears the keys after them,
    // because the cache runs jobs in order.
    QCoro::Task<void> sync(quint64 client);
    QCoro::Task<bool> hasLink();
    QCoro::Task<void> acceptAuth(Json reply);
    void replaceApi(std::optional<QString> token);
    void notify() { emit notified(); }
    [[nodiscard]] QDateTime now() const;

    LocalCache &m_cache;
    std::shared_ptr<platform::LinkQuery> m_links;
    std::function<QDateTime()> m_now;
    ApiEndpoint m_endpoint;

    TaveroApi m_api;
    // How many times the client was replaced (restore, sign-in, sign-out): each replacement
    // starts a new session. A step that sees another count after a wait was overtaken.
    quint64 m_clientReplacements = 0;

    bool m_stopped = false;
    bool m_loading = true;
    bool m_online = true;
    std::optional<QString> m_token;
    JsonPtr m_user;
    JsonPtr m_venue;
    DeskPtr m_dashboard;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_lastSyncedAt;
};

} // namespace tavero

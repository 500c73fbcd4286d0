#pragma once

#include "core/app_export.h"

#include "cache/pending_value.h"
#include "core/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavero {

class JobThreads;

// Small JSON values under text keys in the SQLite file "tavero_local.db" of the user's
// application-support directory: the signed-in session and the last synced desk.
//
// One background thread owns the one connection; every operation runs there and resumes
// the caller on its own event loop. The connection opens on first use and stays open; a
// failed opening is tried again on the next call. The opening never follows a symbolic link
// to the file, and never changes a file or folder that is not the user's own (see
// local_cache.cpp). No operation catches a failure: CacheFailure (SQLite; CachePlaceRefused
// for a file or folder that is not the cache's own, CacheFileTooNew for a file of a newer
// version), FormatFailure (a stored value that is not JSON) and TypeFailure (a stored value
// of the wrong kind) reach the caller unchanged.
class TAVERO_APP_EXPORT LocalCache {
public:
    // The keys of the session, in the order clearSession removes them.
    static constexpr const char *sessionKeys[] = {"token", "user", "venue", "dashboard", "lastSyncedAt"};
    static constexpr const char fileName[] = "tavero_local.db";

    // Where the shared instance keeps its file: the application-support directory, asked for
    // on its first opening (so a platform that reports none fails that opening, not start-up).
    using DirectoryLocator = QString (*)();

    // Selects the in-process SQLite driver and, for the shared instance, the directory locator.
    // Start-up calls it once, before any database use; caches on a file of their own need no
    // locator.
    static void initDesktop(DirectoryLocator sharedDirectory = nullptr);

    // The one cache of the process, in the directory the locator names. Never destroyed.
    static LocalCache &instance();

    // A cache on a file of its own (tests, tools). The file's folder is the caller's: it is
    // used as it is, neither made nor changed.
    explicit LocalCache(QString filePath);
    // A cache that keeps its file in `directory`, a folder of its own that it makes and keeps
    // private to the user, as the shared instance does the application-support directory.
    static std::unique_ptr<LocalCache> inDirectory(QString directory);
    ~LocalCache();
    LocalCache(const LocalCache &) = delete;
    LocalCache &operator=(const LocalCache &) = delete;

    // Opens the database if it is not open yet; resolves once it is.
    QCoro::Task<void> db();

    // The stored text: a stored JSON string as itself, any other stored value as its JSON text.
    QCoro::Task<std::optional<QString>> getString(QString key);
    // The stored JSON object; any other stored value is a TypeFailure.
    QCoro::Task<std::optional<Json>> getJson(QString key);
    // Hands the stored text of `key` to `use` on the worker, followed by jsonTextPadding
    // readable bytes (a large value is parsed there, where it lies); false when the key has no
    // row. What `use` raises reaches the caller.
    QCoro::Task<bool> readText(QString key, std::function<void(std::string_view paddedText)> use);
    QCoro::Task<void> put(QString key, Json value);
    // The same for a large value held elsewhere: it is written out on the worker, uncopied.
    QCoro::Task<void> putShared(QString key, std::shared_ptr<const Json> value);
    QCoro::Task<void> remove(QString key);

    // One change of a key: a value to store (as a document, or as its text), or neither to
    // remove the key's row.
    struct Change {
        QString key;
        std::shared_ptr<const Json> value;
        // The value's compact text, when the caller has it already (a reply that came so):
        // stored as it is instead of being written out again, with or without `value`.
        // Empty: written from the value.
        QByteArray text = {};
        // A value still being decoded from `text` (then `value` is null): the text is written
        // at once, and the transaction waits for the outcome before the next change. A
        // withdrawn value undoes every change and fails the call with ValueWithdrawn.
        std::shared_ptr<PendingValue> pending = {};
    };
    struct ValueWithdrawn {};
    // Makes the changes in the order given, each finished before the next starts, in one
    // transaction: a reader, and the file after a crash, sees all of them or none. Values are
    // written out on the worker, uncopied. A sync's four keys cost one commit, not four.
    QCoro::Task<void> apply(std::vector<Change> changes);
    // Removes the five session keys, one statement each, in order.
    QCoro::Task<void> clearSession();

    // The file this cache opens, once known (the shared instance learns it on opening).
    [[nodiscard]] QString filePath() const;

private:
    enum class Folder { Given, Own };
    explicit LocalCache(Folder folder);

    struct Connection;
    // The file's native path, found (and its directory made) on the first call; throws
    // CacheFailure when there is no directory for it.
    const std::string *openingPath();
    [[nodiscard]] std::function<void()> checkpointAfterwards() const;
    // A key's stored text and its value, or nullopt when the key has no row.
    struct StoredValue {
        std::string text;
        std::optional<Json> value;
    };
    QCoro::Task<std::optional<StoredValue>> read(QString key);

    // One thread, so jobs run one at a time in the order they were given, whoever gave them.
    // Relied on: a sign-out's removals given while a sync's writes are still queued run after
    // them, so nothing of the ended session stays in the file; and the connection closes
    // after every job given before.
    std::unique_ptr<JobThreads> m_worker;
    // Touched only on the worker thread. Jobs hold it and the path by plain pointer, without a
    // count shared by two threads: the connection closes in the last job, after every other.
    std::shared_ptr<Connection> m_connection;
    QString m_filePath;       // empty: resolve from the platform on opening
    QString m_directory;      // a folder of its own; empty: the platform's
    std::string m_nativePath; // m_filePath for SQLite, once known
};

} // namespace tavero

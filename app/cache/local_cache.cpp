#include "cache/local_cache.h"

#include "cache/compact_text.h"
#include "core/failures.h"
#include "core/job_threads.h"
#include "core/json_text.h"

#include <QDir>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavero {
namespace {

std::atomic<bool> desktopDriverSelected{false};
std::atomic<LocalCache::DirectoryLocator> sharedDirectoryLocator{nullptr};

std::int64_t nowInMilliseconds() {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Rounded toward negative infinity, also before 1970.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

[[noreturn]] void fail(sqlite3 *db, const std::string &what) {
    throw CacheFailure(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            fail(db, "Could not prepare a cache statement");
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bindText(int index, const std::string &text) {
        if (sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            fail(m_db, "Could not bind a cache value");
    }
    // The same without a copy: `text` must outlive the statement's use.
    void bindTextUncopied(int index, std::string_view text) {
        if (sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) !=
            SQLITE_OK)
            fail(m_db, "Could not bind a cache value");
    }
    void bindInt64(int index, std::int64_t value) {
        if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) fail(m_db, "Could not bind a cache value");
    }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(m_db, "A cache statement failed");
    }
    [[nodiscard]] sqlite3_stmt *get() const { return m_statement; }
    // Ready for the next use: no row pending, no value bound.
    void reset() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// One use of a statement that the connection keeps prepared: it is reset when the use
// ends, also by a failure.
class StatementUse {
public:
    explicit StatementUse(Statement &statement) : m_statement(statement) {}
    ~StatementUse() { m_statement.reset(); }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;
    Statement *operator->() const { return &m_statement; }

private:
    Statement &m_statement;
};

void execute(sqlite3 *db, const char *sql) {
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw CacheFailure(std::string("A cache statement failed: ") + text);
    }
}

int userVersion(sqlite3 *db) {
    Statement statement(db, "PRAGMA user_version");
    return statement.step() ? sqlite3_column_int(statement.get(), 0) : 0;
}

// Brings a freshly opened file to schema version 1 in one transaction: a new file (user
// version 0) gets the table. A file of a later version was written by a newer Tavero (or
// another program) and may hold what this one cannot read: it is refused and left exactly
// as it is.
void migrate(sqlite3 *db) {
    const int version = userVersion(db);
    if (version == 1) return;
    if (version > 1)
        throw CacheFileTooNew("The local data was written by a newer version of Tavero, or by another program (file "
                              "version " +
                              std::to_string(version) + "); this version of Tavero reads version 1.");
    // A desk of 100,000 bills is one value of 19 MB: in pages of 64 KiB (SQLite's largest)
    // it is written in about half the time it takes in 4-KiB pages. The size is the file's
    // own, so this sets it only in a file that is still empty; any SQLite reads either.
    if (version == 0) execute(db, "PRAGMA page_size = 65536");
    execute(db, "BEGIN IMMEDIATE");
    try {
        if (version == 0)
            execute(db, "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, "
                        "updated_at INTEGER NOT NULL)");
        execute(db, "PRAGMA user_version = 1");
        execute(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

#ifdef Q_OS_UNIX
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

// A failed system call's error, taken before anything else can change errno.
[[noreturn]] void failWithError(int error, const std::string &what) {
    throw CacheFailure(what + ": " + std::strerror(error));
}

// The path with every link resolved, or nullopt (errno set) when there is none.
std::optional<std::string> realPathOf(const std::string &path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

struct stat statusOf(const FileDescriptor &file, const std::string &path) {
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) failWithError(errno, "Could not examine " + path);
    return status;
}
#endif

// The part of a path before its last separator: the path's folder.
std::string folderOf(const std::string &path) {
    const std::size_t separator = path.rfind('/');
    if (separator == std::string::npos) return ".";
    return separator == 0 ? "/" : path.substr(0, separator);
}

// Makes the cache's own folder and keeps it private to the user: it holds the file with the
// bearer token. A folder reached through a symbolic link stays usable (people move their data
// to another disk that way), so the link is followed; but the mode of what it leads to is
// changed only when that is the user's own folder. A shared sticky folder (one that anyone
// may add files to, like /tmp) is refused whoever owns it, and so is another user's folder.
void prepareOwnFolder(const std::string &folder) {
    if (!QDir().mkpath(QString::fromStdString(folder))) throw CacheFailure("Could not create the directory " + folder);
#ifdef Q_OS_UNIX
    const FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
    if (opened.get() < 0) failWithError(errno, "Could not open the directory " + folder);
    const struct stat status = statusOf(opened, folder);
    // The folder as the user knows it and, for a link, where it leads.
    const auto named = [&folder] {
        const std::optional<std::string> resolved = realPathOf(folder);
        return resolved && *resolved != folder ? folder + " (a link to " + *resolved + ")" : folder;
    };
    const bool sharedSticky = (status.st_mode & S_ISVTX) && (status.st_mode & (S_IWGRP | S_IWOTH));
    if (sharedSticky)
        throw CachePlaceRefused("The folder " + named() +
                                " is a shared folder that other users can add files to; Tavero keeps its data only in "
                                "a folder of your own.");
    if (status.st_uid != ::geteuid()) throw CachePlaceRefused("The folder " + named() + " belongs to another user.");
    if ((status.st_mode & 07777) != S_IRWXU) ::fchmod(opened.get(), S_IRWXU); // as best the file system allows
#endif
}

// The path SQLite opens: the file in its folder's own path, links resolved. SQLite, told never
// to follow a link, refuses one anywhere in the path; only the file itself must not be one.
std::string resolvedFilePath(const std::string &path) {
#ifdef Q_OS_UNIX
    const std::string folder = folderOf(path);
    const std::optional<std::string> base = realPathOf(folder);
    if (!base) failWithError(errno, "Could not find the directory " + folder);
    const std::string name = path.substr(path.rfind('/') + 1);
    return *base == "/" ? *base + name : *base + "/" + name;
#else
    return path;
#endif
}

// The file holds the bearer token: it must be the user's own regular file, and only its owner
// may read it. It is created if missing (SQLite would create it, and its journal, which
// copies the file's mode, readable by everyone under the usual umask). A symbolic link there
// is refused, never followed: its target (another file, or a place it would create) is not
// the cache's. Group and other permissions are taken away; the owner's are kept.
void claimOwnFile(const std::string &path) {
#ifdef Q_OS_UNIX
    const FileDescriptor opened(
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (opened.get() < 0) {
        const int error = errno;
        if (error == ELOOP)
            throw CachePlaceRefused("The local data file " + path +
                                    " is a symbolic link; Tavero opens only a file of its own there, never what a "
                                    "link points to.");
        failWithError(error, "Could not open the local cache " + path);
    }
    const struct stat status = statusOf(opened, path);
    if (!S_ISREG(status.st_mode)) throw CachePlaceRefused("The local data file " + path + " is not a regular file.");
    if (status.st_uid != ::geteuid())
        throw CachePlaceRefused("The local data file " + path + " belongs to another user.");
    if (status.st_mode & (S_IRWXG | S_IRWXO | S_ISUID | S_ISGID | S_ISVTX))
        ::fchmod(opened.get(), status.st_mode & S_IRWXU);
#else
    (void)path;
#endif
}

} // namespace

// The open connection and its statements, each prepared on its first use and kept (a
// prepare costs more than the lookup); created, used and kept on the worker thread only.
struct LocalCache::Connection {
    explicit Connection(Folder folder) : folder(folder) {}

    const Folder folder;
    sqlite3 *db = nullptr;
    std::unique_ptr<Statement> read, write, erase;
    int walFrames = 0; // in the write-ahead log after the last commit

    // Copies the write-ahead log back into the file once it holds as much as SQLite's own
    // automatic checkpoint waits for. Run after a write's caller has its result: copying a
    // desk of 100,000 bills back takes some 60 ms, which a sync need not wait for.
    void checkpointWhenDue() noexcept {
        constexpr int dueFrames = 1000; // SQLite's default for its automatic checkpoint (64 MiB of 64-KiB pages)
        if (!db || walFrames < dueFrames) return;
        int logFrames = 0;
        int copiedFrames = 0;
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames) == SQLITE_OK)
            walFrames = logFrames - copiedFrames;
    }

    ~Connection() {
        read.reset();
        write.reset();
        erase.reset();
        sqlite3_close_v2(db);
    }

    Statement &prepared(std::unique_ptr<Statement> &slot, const char *sql) {
        if (!slot) slot = std::make_unique<Statement>(db, sql);
        return *slot;
    }

    sqlite3 *open(const std::string &path) {
        if (db) return db;
        if (!desktopDriverSelected.load())
            throw CacheFailure("No database driver is selected: call LocalCache::initDesktop() first.");
        if (folder == Folder::Own) prepareOwnFolder(folderOf(path));
        const std::string file = resolvedFilePath(path);
        claimOwnFile(file);
        sqlite3 *opened = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &opened,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        try {
            if (rc != SQLITE_OK) fail(opened, "Could not open the local cache " + path);
            // An instance of the app that is just ending may still hold the file for a moment.
            sqlite3_busy_timeout(opened, 5000);
            // The connection holds the file from its first statement until it closes, as
            // the one connection of the one running instance: no file lock is taken and given
            // back around each statement, and the log's index lives in this process's memory
            // rather than in a shared -shm file. SQLite's work for a small read falls from
            // about 2.5 to 0.7 µs, the difference being the lock calls. Another
            // process that opens the file meanwhile finds it busy; once the app ends, or is
            // killed, the lock goes with it and the file reads as before. Set before the
            // first statement: the log's index must never have been shared.
            execute(opened, "PRAGMA locking_mode = EXCLUSIVE");
            migrate(opened);
            // Writes go to a write-ahead log beside the file (its -wal, private like the
            // file), synced when the log is copied back into the file
            // rather than at every commit: a refresh's commit no longer waits for the disk
            // (about 10 ms of Ctrl+R's wait at 10,000 bills). A crash of the app loses nothing
            // committed; a power cut may lose the last refreshes, and the file still holds
            // whole values, the old or the new. Set only in a file this version reads (above).
            execute(opened, "PRAGMA journal_mode = WAL");
            execute(opened, "PRAGMA synchronous = NORMAL");
            // A page cache of 512 KiB (8 pages): SQLite writes the pages of a large value to the log
            // as soon as they no longer fit, so a dashboard written ahead of its decoding is in the
            // log by the time the decoding ends, and the commit has little left to write (3 ms of
            // a 10,000-bill Ctrl+R). A small row's read needs the few pages of the key's index.
            execute(opened, "PRAGMA cache_size = -512");
            // In place of the automatic checkpoint inside each commit: checkpointWhenDue.
            sqlite3_wal_hook(
                opened,
                [](void *connection, sqlite3 *, const char *, int frames) {
                    static_cast<Connection *>(connection)->walFrames = frames;
                    return SQLITE_OK;
                },
                this);
        } catch (...) {
            sqlite3_close_v2(opened);
            throw;
        }
        db = opened;
        return db;
    }
};

void LocalCache::initDesktop(DirectoryLocator sharedDirectory) {
    sqlite3_initialize();
    desktopDriverSelected.store(true);
    if (sharedDirectory) sharedDirectoryLocator.store(sharedDirectory);
}

LocalCache &LocalCache::instance() {
    // Deliberately never destroyed: the connection lives as long as the process.
    static auto *shared = new LocalCache(Folder::Own);
    return *shared;
}

LocalCache::LocalCache(Folder folder)
    : m_worker(JobThreads::quickThread()), m_connection(std::make_shared<Connection>(folder)) {}

LocalCache::LocalCache(QString filePath) : LocalCache(Folder::Given) { m_filePath = std::move(filePath); }

std::unique_ptr<LocalCache> LocalCache::inDirectory(QString directory) {
    std::unique_ptr<LocalCache> cache(new LocalCache(Folder::Own));
    cache->m_directory = std::move(directory);
    return cache;
}

LocalCache::~LocalCache() {
    // Close on the worker thread, after every job queued before; the worker's end waits for it.
    m_worker->post([connection = std::move(m_connection)]() mutable { connection.reset(); });
    m_worker.reset();
}

QString LocalCache::filePath() const { return m_filePath; }

// Each job is created in a statement of its own before it is awaited: g++ 12 mishandles
// lambda temporaries inside a co_await expression (their captures are destroyed twice).
//
// Every operation is one job that opens the connection if it is not open yet and then does
// its work: one trip to the worker and one back. The file's place is found here, on the
// caller's thread, once.

// Run on the worker after a write, once its caller has the result: the log's copy back into
// the file, when due, is nobody's wait.
std::function<void()> LocalCache::checkpointAfterwards() const {
    return [connection = m_connection.get()] { connection->checkpointWhenDue(); };
}

const std::string *LocalCache::openingPath() {
    if (m_filePath.isEmpty()) {
        QString directory = m_directory;
        if (directory.isEmpty()) {
            const DirectoryLocator locate = sharedDirectoryLocator.load();
            if (!locate) throw CacheFailure("No application-support directory is known for the shared cache.");
            directory = locate();
        }
        // The folder is made, checked and made private on the worker, on each opening.
        m_filePath = QDir(directory).filePath(QString::fromLatin1(fileName));
    }
    // Pointed to, not copied, from each job: a small read should not pay for copying a path.
    if (m_nativePath.empty()) m_nativePath = QDir::toNativeSeparators(m_filePath).toStdString();
    return &m_nativePath;
}

QCoro::Task<void> LocalCache::db() {
    auto job = m_worker->run([connection = m_connection.get(), path = openingPath()] { connection->open(*path); });
    co_await std::move(job);
}

namespace {

// A stored text of this size or more is parsed on the worker, where it lies.
constexpr std::size_t largeText = 4096;

// The row's `value` text, or nullopt when the key has no row. Runs on the worker thread.
// With `padded`, the text has room behind it whatever its size (see below).
std::optional<std::string> readStoredText(Statement &select, const std::string &key, bool padded = false) {
    const StatementUse query(select);
    query->bindText(1, key);
    if (!query->step()) return std::nullopt;
    const int valueColumn = 0; // the one column the statement names
    if (sqlite3_column_type(query->get(), valueColumn) != SQLITE_TEXT)
        throw TypeFailure("The cached value of \"" + key + "\" is not a text.");
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(query->get(), valueColumn));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(query->get(), valueColumn));
    // A large text gets room behind it for the parser to read ahead, so that it is parsed where
    // it lies; a small one stays within the string itself.
    std::string stored;
    if (padded || size >= largeText) stored.reserve(size + jsonTextPadding);
    stored.assign(text, size);
    return stored;
}

// The column is named, so a table whose columns stand in another order reads the same.
constexpr const char *selectSql = "SELECT value FROM kv WHERE key = ? LIMIT 1";
constexpr const char *upsertSql = R"(INSERT OR REPLACE INTO kv ("key", value, updated_at) VALUES (?, ?, ?))";
constexpr const char *deleteSql = "DELETE FROM kv WHERE key = ?";

// The stored text as a value, by the replies' own parser and under their depth limit: a
// value nested deeper than the application reads is as unreadable as one that is not JSON.
Json parseStored(const std::string &key, const std::string &text) {
    try {
        return text.capacity() - text.size() >= jsonTextPadding ? parseJsonTextInPlace(text) : parseJsonText(text);
    } catch (const JsonTextRefused &refused) {
        throw FormatFailure("The cached value of \"" + key + "\" " +
                            (refused.reason == JsonTextRefused::Reason::TooDeep ? "is nested too deeply to read."
                                                                                : "is not valid JSON."));
    }
}

} // namespace

// A large text is parsed on the worker, so that a desk of 100,000 bills costs the UI thread
// nothing; a small one is parsed by the caller, whose thread then also frees what the parse
// allocated. Built on the worker and freed on the caller's thread, a small object's few blocks
// cost more than the parse itself: glibc hands them back to the worker's heap under its lock,
// while the worker takes blocks from that heap for the next read.
QCoro::Task<std::optional<LocalCache::StoredValue>> LocalCache::read(QString key) {
    auto job = m_worker->run([connection = m_connection.get(), path = openingPath(), key = key.toStdString()] {
        connection->open(*path);
        std::optional<std::string> stored = readStoredText(connection->prepared(connection->read, selectSql), key);
        if (!stored) return std::optional<StoredValue>();
        StoredValue read{std::move(*stored), std::nullopt};
        if (read.text.size() >= largeText) read.value = parseStored(key, read.text);
        return std::optional<StoredValue>(std::move(read));
    });
    auto stored = co_await std::move(job);
    if (stored && !stored->value) stored->value = parseStored(key.toStdString(), stored->text);
    co_return stored;
}

QCoro::Task<bool> LocalCache::readText(QString key, std::function<void(std::string_view)> use) {
    auto job = m_worker->run(
        [connection = m_connection.get(), path = openingPath(), key = key.toStdString(), use = std::move(use)] {
            connection->open(*path);
            const std::optional<std::string> stored = readStoredText(connection->prepared(connection->read, selectSql),
                                                                     key, true);
            if (stored) use(*stored);
            return stored.has_value();
        });
    co_return co_await std::move(job);
}

QCoro::Task<std::optional<QString>> LocalCache::getString(QString key) {
    auto reading = read(std::move(key));
    const std::optional<StoredValue> stored = co_await std::move(reading);
    if (!stored) co_return std::nullopt;
    co_return QString::fromStdString(stored->value->is_string() ? stored->value->get<std::string>() : stored->text);
}

// The parsed document is moved to the caller, never copied: a desk of 100,000 bills would
// cost the UI thread a copy and a free of some 100 ms each.
QCoro::Task<std::optional<Json>> LocalCache::getJson(QString key) {
    auto reading = read(key);
    std::optional<StoredValue> stored = co_await std::move(reading);
    if (!stored) co_return std::nullopt;
    if (!stored->value->is_object())
        throw TypeFailure("The cached value of \"" + key.toStdString() + "\" is " + kindInWords(*stored->value) +
                          ", not an object.");
    co_return std::move(*stored->value);
}

QCoro::Task<void> LocalCache::put(QString key, Json value) {
    auto writing = putShared(std::move(key), std::make_shared<const Json>(std::move(value)));
    co_await writing;
}

QCoro::Task<void> LocalCache::putShared(QString key, std::shared_ptr<const Json> value) {
    auto writing = [connection = m_connection.get(), path = openingPath(), key = key.toStdString(),
                    value = std::move(value)] {
        connection->open(*path);
        const std::string text = compactText(*value);
        const StatementUse statement(connection->prepared(connection->write, upsertSql));
        statement->bindText(1, key);
        statement->bindTextUncopied(2, text);
        statement->bindInt64(3, nowInMilliseconds());
        statement->step();
    };
    auto job = m_worker->run(std::move(writing)).then(checkpointAfterwards());
    co_await std::move(job);
}

QCoro::Task<void> LocalCache::remove(QString key) {
    auto removing = [connection = m_connection.get(), path = openingPath(), key = key.toStdString()] {
        connection->open(*path);
        const StatementUse statement(connection->prepared(connection->erase, deleteSql));
        statement->bindText(1, key);
        statement->step();
    };
    auto job = m_worker->run(std::move(removing)).then(checkpointAfterwards());
    co_await std::move(job);
}

namespace {

// A write transaction that rolls back unless it was committed.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3 *db) : m_db(db) { execute(db, "BEGIN IMMEDIATE"); }
    ~WriteTransaction() {
        if (m_db) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit() {
        execute(m_db, "COMMIT");
        m_db = nullptr;
    }

private:
    sqlite3 *m_db;
};

} // namespace

QCoro::Task<void> LocalCache::apply(std::vector<Change> changes) {
    auto writing = [connection = m_connection.get(), path = openingPath(), changes = std::move(changes)] {
        sqlite3 *db = connection->open(*path);
        // Every text is ready before the transaction starts, so it holds the file's lock
        // only for the statements (and while a pending value is decoded).
        std::vector<std::string> written(changes.size());
        std::vector<std::string_view> texts(changes.size());
        const auto stores = [&](std::size_t i) { return changes[i].value || !changes[i].text.isEmpty(); };
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (!stores(i) || changes[i].pending) continue;
            if (changes[i].text.isEmpty())
                texts[i] = written[i] = compactText(*changes[i].value);
            else
                texts[i] = std::string_view(changes[i].text.constData(),
                                            static_cast<std::size_t>(changes[i].text.size()));
        }
        const std::int64_t now = nowInMilliseconds();
        WriteTransaction transaction(db);
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const std::string key = changes[i].key.toStdString();
            const auto upsert = [&](std::string_view text) {
                const StatementUse statement(connection->prepared(connection->write, upsertSql));
                statement->bindText(1, key);
                statement->bindTextUncopied(2, text);
                statement->bindInt64(3, now);
                statement->step();
            };
            if (changes[i].pending) {
                upsert(std::string_view(changes[i].text.constData(), static_cast<std::size_t>(changes[i].text.size())));
                // The decoding runs meanwhile; the file stays locked for writers until it ends.
                PendingValue::Outcome outcome = changes[i].pending->wait();
                if (outcome.withdrawn) throw ValueWithdrawn{}; // the transaction rolls back
                if (!outcome.text.isEmpty())
                    upsert(std::string_view(outcome.text.constData(), static_cast<std::size_t>(outcome.text.size())));
            } else if (stores(i)) {
                upsert(texts[i]);
            } else {
                const StatementUse statement(connection->prepared(connection->erase, deleteSql));
                statement->bindText(1, key);
                statement->step();
            }
        }
        transaction.commit();
    };
    auto job = m_worker->run(std::move(writing)).then(checkpointAfterwards());
    co_await std::move(job);
}

QCoro::Task<void> LocalCache::clearSession() {
    for (const char *key : sessionKeys)
        co_await remove(QString::fromLatin1(key));
}

} // namespace tavero

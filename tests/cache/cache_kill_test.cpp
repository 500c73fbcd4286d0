// A process writing the cache is killed (SIGKILL) at moving points, many times. After each
// kill the file must be whole: integrity_check ok, every key holding its old or its new value
// (never a mixed or lost one), every value readable, the file and its journal owner-only. The
// same for kills during the first opening of a new file, which must then open normally.
//
// TAVERO_CACHE_KILLS sets the number of kills in the write loop (default 40; the first
// opening gets half as many).
#include "cache/local_cache.h"
#include "cache_kill_values.h"
#include "support/wait_for.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, not <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

extern char **environ;

namespace tavero {
namespace {

using namespace std::chrono_literals;
namespace kill = test::kill;

int loopKills() {
    const char *text = std::getenv("TAVERO_CACHE_KILLS");
    const int count = text ? std::atoi(text) : 0;
    return count > 0 ? count : 40;
}

// The writer program, started with its stdout on a pipe.
class Writer {
public:
    Writer(const QString &file, int run, const char *mode) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string path = file.toStdString();
        const std::string runText = std::to_string(run);
        std::string program = TAVERO_CACHE_WRITER;
        char *argv[] = {program.data(), const_cast<char *>(path.c_str()), const_cast<char *>(runText.c_str()),
                        const_cast<char *>(mode), nullptr};
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
        if (rc != 0) throw std::runtime_error("cannot start " + program);
    }
    ~Writer() {
        killNow();
        ::close(m_out);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // True once the writer has said "ready" (within the time limit).
    bool waitUntilReady(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_text.find("ready\n") == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{m_out, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            if (!readSome()) return false;
        }
        return true;
    }

    // Waits for the writer to end by itself; false when it did not within the limit.
    bool waitForExit(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                while (readSome()) {
                }
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    void killNow() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        while (readSome()) {
        }
    }

    // The last step the writer reported finished; 0 for none.
    [[nodiscard]] int lastStep() const {
        int last = 0;
        std::size_t start = 0;
        while (start < m_text.size()) {
            const std::size_t end = m_text.find('\n', start);
            if (end == std::string::npos) break;
            const std::string line = m_text.substr(start, end - start);
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) last = std::stoi(line);
            start = end + 1;
        }
        return last;
    }

private:
    bool readSome() {
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0) return false;
        m_text.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_text;
};

// The cache file and any journal beside it must be readable by their owner only.
void expectOwnerOnly(const QString &file) {
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        struct stat info {};
        const std::string path = file.toStdString() + suffix;
        if (::stat(path.c_str(), &info) != 0) continue;
        EXPECT_EQ(info.st_mode & 0077, 0u) << path << " has mode " << std::oct << (info.st_mode & 0777);
    }
}

bool hasJournal(const QString &file) {
    return QFile::exists(file + QStringLiteral("-journal")) || QFile::exists(file + QStringLiteral("-wal"));
}

// A second, independent reader: SQLite itself, which also rolls back what the kill left half done.
class RawFile {
public:
    explicit RawFile(const QString &file) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file.toStdString();
    }
    ~RawFile() { sqlite3_close(m_db); }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    std::optional<std::string> text(const std::string &sql, const std::optional<std::string> &parameter = {}) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return std::nullopt;
        if (parameter) sqlite3_bind_text(statement, 1, parameter->c_str(), -1, SQLITE_TRANSIENT);
        std::optional<std::string> result;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
            result = std::string(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Moving kill points: spread over `window` without repeating a short pattern.
std::chrono::microseconds killPoint(int round, std::chrono::microseconds window) {
    return std::chrono::microseconds((static_cast<long long>(round) * 7919) % window.count());
}

TEST(CacheKillTest, AKilledWriterLeavesEveryKeyWithItsOldOrNewValue) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tavero_local.db"));
    std::map<std::string, std::optional<std::string>> previous; // the stored text of each key
    for (const char *key : kill::keys)
        previous[key] = std::nullopt;

    const int kills = loopKills();
    int midWrite = 0;
    for (int round = 1; round <= kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        Writer writer(file, round, "loop");
        ASSERT_TRUE(writer.waitUntilReady(10s)) << "the writer did not open the file";
        // A fixed time on purpose: the kill lands at a point in the writes that moves each round.
        std::this_thread::sleep_for(killPoint(round, 60ms));
        writer.killNow();
        const int done = writer.lastStep();

        expectOwnerOnly(file);
        if (hasJournal(file)) ++midWrite;
        RawFile raw(file);
        ASSERT_EQ(raw.text("PRAGMA integrity_check"), "ok");
        for (const char *key : kill::keys) {
            const std::optional<std::string> stored = raw.text("SELECT value FROM kv WHERE key = ?", std::string(key));
            const Json value = stored ? Json::parse(*stored, nullptr, false) : Json();
            ASSERT_TRUE(!stored || !value.is_discarded()) << key << " holds text that is not JSON";
            bool isNew = false;
            for (int step : {done, done + 1})
                if (step >= 1 && stored && value == kill::valueFor(key, round, step)) isNew = true;
            const bool isOld = stored == previous[key];
            EXPECT_TRUE(isNew || (isOld && done == 0)) << key << " holds neither its old nor its new value after step "
                                                       << done << ": " << stored.value_or("(none)").substr(0, 120);
            previous[key] = stored;
        }
    }
    // Through the cache itself, the last values read back whole.
    LocalCache::initDesktop();
    LocalCache cache(file);
    ASSERT_TRUE(test::waitFor(cache.getJson(QStringLiteral("dashboard"))).has_value());
    std::printf("cache kill test: %d kills in the write loop, %d left a journal or write-ahead log beside the file\n",
                kills, midWrite);
}

TEST(CacheKillTest, AKillDuringTheFirstOpeningLeavesAFileThatOpens) {
    const int kills = std::max(1, loopKills() / 2);
    // The kill points spread over the time a whole start, first opening and first step take here.
    std::chrono::microseconds window{};
    {
        QTemporaryDir dir;
        const auto start = std::chrono::steady_clock::now();
        Writer writer(dir.filePath(QStringLiteral("tavero_local.db")), 0, "open");
        ASSERT_TRUE(writer.waitForExit(10s)) << "the writer did not finish its first opening";
        ASSERT_EQ(writer.lastStep(), 1);
        window = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    int withoutFile = 0;
    int withoutTable = 0;
    for (int round = 1; round <= kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tavero_local.db"));
        {
            Writer writer(file, round, "open");
            // A fixed time on purpose: the kill lands at a moving point of the first opening.
            std::this_thread::sleep_for(killPoint(round, window));
            writer.killNow();
        }
        if (!QFile::exists(file)) {
            ++withoutFile;
            continue;
        }
        expectOwnerOnly(file);
        {
            RawFile raw(file);
            ASSERT_EQ(raw.text("PRAGMA integrity_check"), "ok");
            const std::optional<std::string> version = raw.text("PRAGMA user_version");
            if (version != "1") {
                ++withoutTable;
                EXPECT_EQ(version, "0"); // the schema step never half happens
                EXPECT_FALSE(raw.text("SELECT name FROM sqlite_master WHERE name = 'kv'").has_value());
            }
        }
        // The next start opens the file as if nothing had happened.
        LocalCache::initDesktop();
        LocalCache cache(file);
        test::waitFor(cache.put(QStringLiteral("token"), "after-the-kill"));
        EXPECT_EQ(test::waitFor(cache.getString(QStringLiteral("token"))), QStringLiteral("after-the-kill"));
        expectOwnerOnly(file);
    }
    std::printf("cache kill test: %d kills within the %lld ms of a first opening: %d before the file existed, %d "
                "before its table\n",
                kills, static_cast<long long>(window.count() / 1000), withoutFile, withoutTable);
}

} // namespace
} // namespace tavero

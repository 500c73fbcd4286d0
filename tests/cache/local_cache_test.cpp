#include "api/text_form.h"
#include "cache/compact_text.h"
#include "cache/local_cache.h"
#include "core/failures.h"
#include "core/json_text.h"
#include "support/temp_cache.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavero {
namespace {

// The file opened with SQLite directly: to write to it while no cache has it open (an open
// cache holds the file for itself), or to read a copy of it.
struct RawDatabase {
    explicit RawDatabase(const QString &path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawDatabase() { sqlite3_close(db); }
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;
    void exec(const std::string &sql) const { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    sqlite3 *db = nullptr;
};

// Reads the file with SQLite directly, as a second, independent opinion: what it holds at this
// moment, as a process that opened it now would find it (committed writes, in the file or its
// write-ahead log, and nothing else). An open cache holds the file for itself, so this reads
// a copy of the file and its log, taken at once.
std::string fileText(const QString &path, const std::string &sql) {
    const QTemporaryDir place;
    const QString copy = place.filePath(QStringLiteral("copy.db"));
    for (const char *suffix : {"", "-wal"}) {
        const QString from = path + QLatin1String(suffix);
        if (QFileInfo::exists(from) && !QFile::copy(from, copy + QLatin1String(suffix)))
            ADD_FAILURE() << "cannot copy " << from.toStdString();
    }
    std::string result;
    RawDatabase raw(copy);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(raw.db, sql.c_str(), -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
        result = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    else
        ADD_FAILURE() << "no row for " << sql << ": " << sqlite3_errmsg(raw.db);
    sqlite3_finalize(statement);
    return result;
}

class LocalCacheTest : public ::testing::Test {
protected:
    LocalCache &cache() { return *temp.cache; }
    test::TempCache temp;
};

TEST_F(LocalCacheTest, CreatesTheSchemaOnFirstUse) {
    EXPECT_FALSE(test::waitFor(cache().getString(QStringLiteral("token"))).has_value());
    EXPECT_EQ(fileText(temp.path(), "PRAGMA user_version"), "1");
    EXPECT_EQ(fileText(temp.path(), "SELECT sql FROM sqlite_master WHERE name = 'kv'"),
              "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, updated_at INTEGER NOT NULL)");
    EXPECT_EQ(fileText(temp.path(), "SELECT count(*) FROM sqlite_master"), "2"); // the table and its primary-key index
}

TEST_F(LocalCacheTest, OnlyItsOwnerCanReadTheFile) {
    test::waitFor(cache().put(QStringLiteral("token"), "secret-token"));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(temp.path()) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(temp.path()) & QFileDevice::ReadOwner);
}

TEST_F(LocalCacheTest, StoresValuesAsJsonText) {
    struct Case {
        const char *key;
        Json value;
        const char *storedText;
        std::optional<QString> asString;
    };
    const std::vector<Case> cases = {
        {"empty", "", R"("")", QString()},
        {"five", 5, "5", QStringLiteral("5")},
        {"null", nullptr, "null", QStringLiteral("null")},
        {"real", 2.0, "2.0", QStringLiteral("2.0")},
        {"quoted", "₹ × \"q\" \\ end", R"("₹ × \"q\" \\ end")", QStringLiteral("₹ × \"q\" \\ end")},
        {"list", Json::array({1, "a"}), R"([1,"a"])", QStringLiteral(R"([1,"a"])")},
    };
    for (const Case &c : cases)
        test::waitFor(cache().put(QString::fromLatin1(c.key), c.value));
    for (const Case &c : cases) {
        EXPECT_EQ(fileText(temp.path(), std::string("SELECT value FROM kv WHERE key = '") + c.key + "'"), c.storedText)
            << c.key;
        EXPECT_EQ(test::waitFor(cache().getString(QString::fromLatin1(c.key))), c.asString) << c.key;
    }
}

TEST_F(LocalCacheTest, ObjectsComeBackWithTheirMemberOrder) {
    const Json venue =
        Json::parse(R"({"name":"Saffron Table","slug":"saffron","planOpen":true,"z":{"b":1,"a":[2.5,null]}})");
    test::waitFor(cache().put(QStringLiteral("venue"), venue));
    const std::optional<Json> read = test::waitFor(cache().getJson(QStringLiteral("venue")));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->dump(), venue.dump());
    EXPECT_FALSE(test::waitFor(cache().getJson(QStringLiteral("missing"))).has_value());
}

TEST_F(LocalCacheTest, AppliesChangesInOrderInOneTransaction) {
    test::waitFor(cache().put(QStringLiteral("dashboard"), Json::object({{"old", true}})));
    test::waitFor(cache().put(QStringLiteral("other"), "stays"));
    const auto text = [](const char *value) { return std::make_shared<const Json>(value); };
    test::waitFor(cache().apply({
        {QStringLiteral("dashboard"), nullptr},
        {QStringLiteral("token"), text("first")},
        {QStringLiteral("token"), text("second")},
        {QStringLiteral("user"), std::make_shared<const Json>(Json::object({{"name", "Ananya"}}))},
    }));
    EXPECT_FALSE(test::waitFor(cache().getJson(QStringLiteral("dashboard"))).has_value());
    EXPECT_EQ(test::waitFor(cache().getString(QStringLiteral("token"))), QStringLiteral("second"));
    EXPECT_EQ(test::waitFor(cache().getJson(QStringLiteral("user")))->dump(), R"({"name":"Ananya"})");
    EXPECT_EQ(test::waitFor(cache().getString(QStringLiteral("other"))), QStringLiteral("stays"));
    EXPECT_EQ(fileText(temp.path(), "SELECT count(DISTINCT updated_at) FROM kv WHERE key IN ('token', 'user')"), "1");
}

TEST_F(LocalCacheTest, AChangeThatCannotBeWrittenLeavesEveryKeyAsItWas) {
    test::waitFor(cache().put(QStringLiteral("token"), "kept"));
    // Not UTF-8: the JSON writer refuses it, and nothing of the group is written.
    const auto broken = std::make_shared<const Json>(std::string("\xff\xfe"));
    EXPECT_ANY_THROW(test::waitFor(cache().apply(
        {{QStringLiteral("token"), std::make_shared<const Json>("new")}, {QStringLiteral("user"), broken}})));
    EXPECT_EQ(test::waitFor(cache().getString(QStringLiteral("token"))), QStringLiteral("kept"));
    EXPECT_FALSE(test::waitFor(cache().getJson(QStringLiteral("user"))).has_value());
}

// A value still being decoded: its text is written ahead inside the transaction, which
// commits only once the value is settled: as written, written out from the value instead,
// or withdrawn, which undoes every change of the group.
TEST_F(LocalCacheTest, AValueWrittenAheadIsCommittedOnlyAsItsDecodingSettles) {
    struct Case {
        const char *settling;
        std::function<void(PendingValue &)> settle;
        const char *stored; // the dashboard's text after the call; empty: as before it
    };
    const std::vector<Case> cases{
        {"confirmed as written", [](PendingValue &p) { p.confirmText(); }, R"({"n":1})"},
        {"confirmed with another text", [](PendingValue &p) { p.confirmReplacement(R"({"n":2})"); }, R"({"n":2})"},
        {"withdrawn", [](PendingValue &p) { p.withdraw(); }, ""},
    };
    for (const Case &c : cases) {
        test::waitFor(cache().apply({{QStringLiteral("user"), std::make_shared<const Json>(Json::object())},
                                     {QStringLiteral("dashboard"), std::make_shared<const Json>("before")}}));
        auto pending = std::make_shared<PendingValue>();
        auto applying = cache().apply({{QStringLiteral("user"), std::make_shared<const Json>("new user")},
                                       {QStringLiteral("dashboard"), nullptr, QByteArray(R"({"n":1})"), pending}});
        // Until the value is settled, another reader of the file sees the previous values.
        const auto stored = [&](const char *key) {
            return fileText(temp.path(), std::string("SELECT value FROM kv WHERE key = '") + key + "'");
        };
        EXPECT_EQ(stored("dashboard"), R"("before")") << c.settling;
        c.settle(*pending);
        if (*c.stored) {
            test::waitFor(std::move(applying));
            EXPECT_EQ(stored("dashboard"), c.stored) << c.settling;
            EXPECT_EQ(stored("user"), R"("new user")") << c.settling;
        } else {
            EXPECT_THROW(test::waitFor(std::move(applying)), LocalCache::ValueWithdrawn);
            EXPECT_EQ(stored("dashboard"), R"("before")") << c.settling;
            EXPECT_EQ(stored("user"), "{}") << c.settling;
        }
    }
}

// The write-ahead log is copied back into the file after the writes once it holds 1,000 pages
// (64 MiB), as SQLite's own automatic checkpoint would, so it does not grow with every sync of
// a large desk.
TEST_F(LocalCacheTest, TheWriteAheadLogIsCopiedBackOnceItHoldsAThousandPages) {
    const auto large = std::make_shared<const Json>(std::string(std::size_t{4} << 20, 'x')); // 65 pages
    for (int i = 0; i < 24; ++i)
        test::waitFor(cache().apply({{QStringLiteral("dashboard"), large}}));
    test::waitFor(cache().getString(QStringLiteral("token"))); // after the last write's checkpoint
    const qint64 logBytes = QFileInfo(temp.path() + QStringLiteral("-wal")).size();
    EXPECT_GT(logBytes, 0);
    EXPECT_LT(logBytes, qint64{72} << 20); // without a checkpoint: 24 writes, 98 MiB
}

// The text written for large documents is split across threads; it must be the JSON
// writer's own, byte for byte.
class CompactTextTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CompactTextTest, IsWhatTheJsonWriterWrites) {
    const std::size_t entries = GetParam();
    Json orders = Json::array();
    for (std::size_t i = 0; i < entries; ++i)
        orders.push_back({{"table", "T" + std::to_string(i)},
                          {"totalLabel", "\u20B9" + std::to_string(i * 7)},
                          {"amount", static_cast<double>(i) / 4},
                          {"note", i % 3 ? Json() : Json("a \"b\"\n")}});
    const Json document = {{"stats", {{"day", "Tue"}, {"orders", orders}, {"kitchen", Json::array()}}},
                           {"list", Json::array({orders, Json::object()})},
                           {"empty", Json::object()}};
    EXPECT_EQ(compactText(document), document.dump());
    EXPECT_EQ(compactText(orders), orders.dump());
}

// Around the length at which an array is split, and the length of its slices.
INSTANTIATE_TEST_SUITE_P(Lengths, CompactTextTest, ::testing::Values(0, 1, 2047, 2048, 4095, 4096, 4097, 10'241));

TEST(CompactTextFailureTest, TextThatIsNotUtf8FailsAsTheJsonWriterDoes) {
    Json orders = Json::array();
    for (int i = 0; i < 5000; ++i)
        orders.push_back(i == 4500 ? Json(std::string("\xff")) : Json("ok"));
    EXPECT_THROW((void)compactText(orders), Json::type_error);
}

TEST_F(LocalCacheTest, ReplacesARowWhole) {
    test::waitFor(cache().put(QStringLiteral("token"), "first"));
    const auto written = [&] {
        return std::stoll(fileText(temp.path(), "SELECT updated_at FROM kv WHERE key = 'token'"));
    };
    const long long firstWrite = written();
    // The clock moves on from the first write's millisecond, so the second has a later time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > firstWrite; }, 1000));
    test::waitFor(cache().put(QStringLiteral("token"), "second"));
    EXPECT_EQ(fileText(temp.path(), "SELECT count(*) FROM kv"), "1");
    EXPECT_EQ(test::waitFor(cache().getString(QStringLiteral("token"))), QStringLiteral("second"));
    const long long secondWrite = written();
    EXPECT_GT(secondWrite, firstWrite);
    EXPECT_NEAR(static_cast<double>(secondWrite), static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 5000.0);
}

TEST_F(LocalCacheTest, GetJsonRefusesWhatIsNotAnObject) {
    test::waitFor(cache().put(QStringLiteral("list"), Json::array()));
    test::waitFor(cache().put(QStringLiteral("null"), nullptr));
    test::waitFor(cache().put(QStringLiteral("text"), "{}"));
    for (const char *key : {"list", "null", "text"})
        EXPECT_THROW(test::waitFor(cache().getJson(QString::fromLatin1(key))), TypeFailure) << key;
}

TEST_F(LocalCacheTest, CorruptRowsFailTheirReadAndHarmNoOther) {
    test::waitFor(cache().put(QStringLiteral("venue"), Json::parse(R"({"name":"Kept"})")));
    temp.cache.reset(); // closed, so that another program can write to the file
    {
        RawDatabase raw(temp.path());
        raw.exec(R"(INSERT INTO kv VALUES ('user', '{"name":"Trunc', 1))");
        raw.exec(R"(INSERT INTO kv VALUES ('dashboard', X'7B7D', 1))"); // a blob, not a text
        raw.exec(R"(INSERT INTO kv VALUES ('token', X'3432', 1))");     // a blob again
    }
    temp.reopen();
    EXPECT_THROW(test::waitFor(cache().getJson(QStringLiteral("user"))), FormatFailure);
    EXPECT_THROW(test::waitFor(cache().getString(QStringLiteral("user"))), FormatFailure);
    EXPECT_THROW(test::waitFor(cache().getJson(QStringLiteral("dashboard"))), TypeFailure);
    EXPECT_THROW(test::waitFor(cache().getString(QStringLiteral("token"))), TypeFailure);
    EXPECT_EQ((*test::waitFor(cache().getJson(QStringLiteral("venue"))))["name"], "Kept");
}

// A stored value nested deeper than the application reads fails its read like text that is
// not JSON, and nothing recurses over it: at 300,000 levels a recursive parse, copy or
// write would overflow the stack. A value at the deepest level read comes back whole.
TEST_F(LocalCacheTest, AValueNestedTooDeeplyFailsItsReadAndOneAtTheLimitIsRead) {
    const auto arrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string atLimit = R"({"stats":{"day":)" + arrays(maxJsonDepth - 2) + "}}";
    test::waitFor(cache().db());
    temp.cache.reset(); // closed, so that another program can write to the file
    {
        RawDatabase raw(temp.path());
        const auto insert = [&raw](const char *key, const std::string &value) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(raw.db, "INSERT INTO kv VALUES (?, ?, 1)", -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
            sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << key;
            sqlite3_finalize(statement);
        };
        insert("dashboard", R"({"stats":{"day":)" + arrays(300'000) + "}}");
        insert("user", R"({"name":)" + arrays(maxJsonDepth) + "}");
        insert("deepText", arrays(maxJsonDepth + 1));
        insert("venue", atLimit);
    }
    temp.reopen();
    const std::string tooDeep = "is nested too deeply to read.";
    for (const char *key : {"dashboard", "user"}) {
        try {
            (void)test::waitFor(cache().getJson(QString::fromLatin1(key)));
            ADD_FAILURE() << key << " was read";
        } catch (const FormatFailure &failure) {
            EXPECT_EQ(failure.what(), "The cached value of \"" + std::string(key) + "\" " + tooDeep);
        }
    }
    EXPECT_THROW(test::waitFor(cache().getString(QStringLiteral("deepText"))), FormatFailure);
    const std::optional<Json> venue = test::waitFor(cache().getJson(QStringLiteral("venue")));
    ASSERT_TRUE(venue.has_value());
    EXPECT_EQ(venue->dump(), atLimit);
    EXPECT_EQ(textForm((*venue)["stats"]["day"]), QString::fromStdString(arrays(maxJsonDepth - 2)));
}

TEST_F(LocalCacheTest, OperationsStartedTogetherRunInTheOrderStarted) {
    auto first = cache().put(QStringLiteral("token"), "first");
    auto second = cache().put(QStringLiteral("token"), "second");
    auto read = cache().getString(QStringLiteral("token"));
    auto removal = cache().remove(QStringLiteral("token"));
    auto readAgain = cache().getString(QStringLiteral("token"));
    test::waitFor(std::move(first));
    test::waitFor(std::move(second));
    EXPECT_EQ(test::waitFor(std::move(read)), QStringLiteral("second"));
    test::waitFor(std::move(removal));
    EXPECT_FALSE(test::waitFor(std::move(readAgain)).has_value());
}

TEST_F(LocalCacheTest, ClearSessionRemovesOnlyTheFiveKeys) {
    test::waitFor(cache().clearSession()); // on an empty table
    for (const char *key : LocalCache::sessionKeys)
        test::waitFor(cache().put(QString::fromLatin1(key), "x"));
    test::waitFor(cache().put(QStringLiteral("other"), "stays"));
    test::waitFor(cache().clearSession());
    for (const char *key : LocalCache::sessionKeys)
        EXPECT_FALSE(test::waitFor(cache().getString(QString::fromLatin1(key))).has_value()) << key;
    EXPECT_EQ(test::waitFor(cache().getString(QStringLiteral("other"))), QStringLiteral("stays"));
    test::waitFor(cache().remove(QStringLiteral("never-written")));
}

TEST_F(LocalCacheTest, ReopensAnEarlierFileWithoutRecreatingIt) {
    test::waitFor(cache().put(QStringLiteral("token"), "kept"));
    temp.cache.reset(); // closes the connection
    {
        RawDatabase raw(temp.path());
        raw.exec("CREATE TABLE marker (x)"); // would make a second CREATE of kv visible by failing
    }
    LocalCache reopened(temp.path());
    EXPECT_EQ(test::waitFor(reopened.getString(QStringLiteral("token"))), QStringLiteral("kept"));
}

TEST_F(LocalCacheTest, AFailedOpeningIsTriedAgain) {
    const QString blocked = temp.dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked)); // a directory where the file should be
    LocalCache cacheOnDirectory(blocked);
    EXPECT_THROW(test::waitFor(cacheOnDirectory.getString(QStringLiteral("token"))), CacheFailure);
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    EXPECT_FALSE(test::waitFor(cacheOnDirectory.getString(QStringLiteral("token"))).has_value());
    test::waitFor(cacheOnDirectory.put(QStringLiteral("token"), "works"));
    EXPECT_EQ(test::waitFor(cacheOnDirectory.getString(QStringLiteral("token"))), QStringLiteral("works"));
}

TEST_F(LocalCacheTest, AFileOfANewerVersionIsRefusedAndLeftAsItIs) {
    const QString newer = temp.dir.filePath(QStringLiteral("newer.db"));
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(newer.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "PRAGMA user_version = 7; CREATE TABLE kv2 (k, v); INSERT INTO kv2 VALUES ('token', 'x')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const auto bytes = [&] {
        QFile file(newer);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    LocalCache cacheOnNewer(newer);
    try {
        (void)test::waitFor(cacheOnNewer.getString(QStringLiteral("token")));
        FAIL() << "opened";
    } catch (const CacheFailure &e) {
        EXPECT_NE(std::string(e.what()).find("newer version of Tavero"), std::string::npos) << e.what();
    }
    EXPECT_THROW(test::waitFor(cacheOnNewer.put(QStringLiteral("token"), "y")), CacheFailure);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(QFile::exists(newer + QStringLiteral("-journal")));
}

TEST_F(LocalCacheTest, AFileOfVersionZeroIsSetUp) {
    const QString empty = temp.dir.filePath(QStringLiteral("empty.db"));
    {
        RawDatabase raw(empty);
        sqlite3_close(raw.db);
        sqlite3_open_v2(empty.toUtf8().constData(), &raw.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        raw.exec("CREATE TABLE other (x)");
    }
    LocalCache cacheOnEmpty(empty);
    test::waitFor(cacheOnEmpty.put(QStringLiteral("token"), "t"));
    EXPECT_EQ(test::waitFor(cacheOnEmpty.getString(QStringLiteral("token"))), QStringLiteral("t"));
    EXPECT_EQ(fileText(empty, "PRAGMA user_version"), "1");
    EXPECT_EQ(fileText(empty, "SELECT count(*) FROM other"), "0");
}

TEST_F(LocalCacheTest, ReadsTheValueColumnByNameWhateverTheColumnOrder) {
    // A file of this schema version whose table lists its columns in another order.
    sqlite3 *db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(temp.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
    const int created = sqlite3_exec(
        db,
        "CREATE TABLE kv (updated_at INTEGER NOT NULL, key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
        "PRAGMA user_version = 1;"
        R"(INSERT INTO kv (key, value, updated_at) VALUES ('token', '"tok-7"', 1), )"
        R"(('venue', '{"name":"Saffron"}', 2))",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(created, SQLITE_OK);

    EXPECT_EQ(test::waitFor(cache().getString(QStringLiteral("token"))), QStringLiteral("tok-7"));
    EXPECT_EQ((*test::waitFor(cache().getJson(QStringLiteral("venue"))))["name"], "Saffron");
    test::waitFor(cache().put(QStringLiteral("user"), Json::parse(R"({"name":"Asha"})")));
    EXPECT_EQ((*test::waitFor(cache().getJson(QStringLiteral("user"))))["name"], "Asha");
    EXPECT_EQ(fileText(temp.path(), "SELECT value FROM kv WHERE key = 'user'"), R"({"name":"Asha"})");
}

// What a place on disk holds, compared before and after a cache tried to open there.
struct PlaceState {
    bool exists = false;
    mode_t mode = 0; // permission bits, the sticky bit among them
    uid_t owner = 0;
    QByteArray content; // a file's bytes, or a folder's entry names

    bool operator==(const PlaceState &) const = default;
};

PlaceState stateOf(const QString &path) {
    PlaceState state;
    struct stat status {};
    if (::stat(path.toLocal8Bit().constData(), &status) != 0) return state;
    state.exists = true;
    state.mode = status.st_mode & 07777;
    state.owner = status.st_uid;
    if (S_ISDIR(status.st_mode)) {
        state.content = QDir(path)
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                            .join(QLatin1Char('\n'))
                            .toUtf8();
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) state.content = file.readAll();
    }
    return state;
}

void makeFolder(const QString &path, mode_t mode) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), mode), 0) << path.toStdString();
}
void makeFile(const QString &path, const QByteArray &content, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    file.close();
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), mode), 0) << path.toStdString();
}
void makeLink(const QString &target, const QString &link) {
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0) << link.toStdString();
}
// Hands a place to another user (nobody). Only root can; the cases that need it are skipped
// otherwise.
void giveAway(const QString &path) { ASSERT_EQ(::chown(path.toLocal8Bit().constData(), 65534, 65534), 0); }

// The cache's folder ("data", which it keeps its file in, as the shared instance keeps
// the application-support directory) as someone else, a careless user or another program
// may have left it. `arrange` lays it out under `root` and returns what the link (or the
// file) there leads to.
struct PlaceCase {
    const char *name;
    QString (*arrange)(const QDir &root);
    bool opens;
    bool needsAnotherUser = false;
};

const PlaceCase placeCases[] = {
    {"FileLinkedToAnExistingFile",
     [](const QDir &root) {
         makeFolder(root.filePath("data"), 0700);
         makeFolder(root.filePath("etc"), 0755);
         makeFile(root.filePath("etc/passwd"), "root:x:0:0:root:/root:/bin/sh\n", 0644);
         makeLink(root.filePath("etc/passwd"), root.filePath("data/tavero_local.db"));
         return root.filePath("etc/passwd");
     },
     false},
    {"DanglingFileLink",
     [](const QDir &root) {
         makeFolder(root.filePath("data"), 0700);
         makeFolder(root.filePath("elsewhere"), 0755);
         makeLink(root.filePath("elsewhere/planted.db"), root.filePath("data/tavero_local.db"));
         return root.filePath("elsewhere/planted.db");
     },
     false},
    {"FolderLinkedToASharedStickyFolder",
     [](const QDir &root) {
         makeFolder(root.filePath("tmp"), 01777);
         makeFile(root.filePath("tmp/someone-elses"), "kept\n", 0644);
         makeLink(root.filePath("tmp"), root.filePath("data"));
         return root.filePath("tmp");
     },
     false},
    {"FolderLinkedToAnotherUsersFolder",
     [](const QDir &root) {
         makeFolder(root.filePath("theirs"), 0755);
         giveAway(root.filePath("theirs"));
         makeLink(root.filePath("theirs"), root.filePath("data"));
         return root.filePath("theirs");
     },
     false, true},
    {"AnotherUsersFile",
     [](const QDir &root) {
         makeFolder(root.filePath("data"), 0700);
         makeFile(root.filePath("data/tavero_local.db"), "", 0644);
         giveAway(root.filePath("data/tavero_local.db"));
         return root.filePath("data/tavero_local.db");
     },
     false, true},
    {"FolderLinkedToTheUsersOwnFolderElsewhere",
     [](const QDir &root) {
         makeFolder(root.filePath("other-disk/tavero"), 0755);
         makeLink(root.filePath("other-disk/tavero"), root.filePath("data"));
         return root.filePath("other-disk/tavero");
     },
     true},
};

class CachePlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CachePlaceTest, TheCacheChangesNothingThatIsNotItsOwn) {
    const PlaceCase &place = GetParam();
    if (place.needsAnotherUser && ::geteuid() != 0) GTEST_SKIP() << "only root can make another user's file here";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    LocalCache::initDesktop();
    const QString target = place.arrange(QDir(root.path()));
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const PlaceState before = stateOf(target);

    const std::unique_ptr<LocalCache> cache = LocalCache::inDirectory(QDir(root.path()).filePath("data"));
    if (!place.opens) {
        EXPECT_THROW(test::waitFor(cache->put(QStringLiteral("token"), "secret-token")), CachePlaceRefused);
        EXPECT_THROW(test::waitFor(cache->getString(QStringLiteral("token"))), CachePlaceRefused);
        EXPECT_EQ(stateOf(target), before); // mode, owner, content and existence
        for (const char *log : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(target + QLatin1String(log))) << log;
        return;
    }
    test::waitFor(cache->put(QStringLiteral("token"), "secret-token"));
    EXPECT_EQ(test::waitFor(cache->getString(QStringLiteral("token"))), QStringLiteral("secret-token"));
    EXPECT_TRUE(QFileInfo(QDir(root.path()).filePath("data")).isSymLink());
    const PlaceState folder = stateOf(target);
    EXPECT_EQ(folder.mode, 0700u); // the user's own folder is made private
    // The file and, while it is open, its write-ahead log, both private (the log's index is
    // kept in the cache's memory, the file being the cache's alone while it is open).
    EXPECT_EQ(folder.content, "tavero_local.db\ntavero_local.db-wal");
    for (const char *file : {"/tavero_local.db", "/tavero_local.db-wal"})
        EXPECT_EQ(stateOf(target + QLatin1String(file)).mode, 0600u) << file;
}

INSTANTIATE_TEST_SUITE_P(Places, CachePlaceTest, ::testing::ValuesIn(placeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tavero

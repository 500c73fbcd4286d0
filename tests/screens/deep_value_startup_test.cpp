// Start-up from a cache whose desk is nested far deeper than the application reads: the
// start-up failure screen names the file, and nothing recurses over the value (a text form
// or a comparison of 300,000 levels overflows the stack on the UI thread). A program of its
// own: the process's one shared cache opens its file once.
#include "cache/local_cache.h"
#include "main/app_main.h"
#include "platform/application_identity.h"
#include "support/wait_for.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace tavero::test {
namespace {

// Writes the rows as they are, with SQLite itself: the cache would refuse to write them.
void insertRows(const QString &path, const std::vector<std::pair<const char *, std::string>> &rows) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const auto &[key, value] : rows) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES (?, ?, 1)", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << key;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

TEST(DeepValueStartupTest, ADeskNestedTooDeeplyShowsTheStartupFailureInsteadOfCrashing) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    const QString directory = platform::applicationSupportDirectory();
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString path = QDir(directory).filePath(QString::fromLatin1(LocalCache::fileName));
    {
        LocalCache::initDesktop();
        LocalCache schema(path);
        test::waitFor(schema.db());
    }
    const int depth = 300'000;
    insertRows(path, {{"token", R"("tok")"},
                      {"user", R"({"name":"Ananya"})"},
                      {"venue", R"({"name":"Saffron"})"},
                      {"dashboard", R"({"stats":{"day":)" + std::string(depth, '[') + std::string(depth, ']') + "}}"},
                      {"lastSyncedAt", R"("2025-01-31T09:05:03.250")"}});

    QQuickView view;
    test::waitFor(runApp(view));
    QQuickItem *root = view.rootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("screenKind").toString(), "failure");
    EXPECT_EQ(root->property("startupFailure").toString(),
              "The cached value of \"dashboard\" is nested too deeply to read.");
    EXPECT_EQ(root->property("startupFailureFile").toString(), QDir::toNativeSeparators(path));
}

} // namespace
} // namespace tavero::test

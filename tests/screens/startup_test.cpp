// Start-up as the host runs it: the root shows at once, and a cache that cannot be read
// ends in a readable failure screen that names the file and leaves it alone.
#include "cache/local_cache.h"
#include "main/app_main.h"
#include "platform/application_identity.h"
#include "screen_fixture.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

namespace tavero::test {
namespace {

// A home directory of this process's own, so the shared cache's file (in the test-mode
// application-support directory under it) is no other test program's.
void usePrivateHome() {
    static QTemporaryDir home;
    static const bool set = qputenv("HOME", home.path().toLocal8Bit());
    Q_UNUSED(set);
}

// The shared cache's file, as each test leaves it: removed.
class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        usePrivateHome();
        LocalCache::initDesktop();
        QDir().mkpath(platform::applicationSupportDirectory());
        QFile::remove(path);
    }
    ~StartupTest() override { QFile::remove(path); }

    const QString path =
        (usePrivateHome(),
         QDir(platform::applicationSupportDirectory()).filePath(QString::fromLatin1(LocalCache::fileName)));
    QQuickView view;
};

// The process has one shared cache, and it keeps its connection once opened: the failing
// case comes first, so that it also holds when both cases run in one process.
TEST_F(StartupTest, AnUnreadableCacheShowsWhatFailedAndWhereWithoutTouchingTheFile) {
    const QByteArray garbage("this is not an SQLite database, and it must stay exactly like this\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    test::waitFor(runApp(view));

    QQuickItem *root = view.rootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("screenKind").toString(), "failure");
    EXPECT_FALSE(root->property("startupFailure").toString().isEmpty());
    EXPECT_EQ(root->property("startupFailureFile").toString(), QDir::toNativeSeparators(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST_F(StartupTest, AnEmptyCacheStartsOnTheLoginScreen) {
    test::waitFor(runApp(view));
    ASSERT_NE(view.rootObject(), nullptr);
    EXPECT_EQ(view.rootObject()->property("screenKind").toString(), "login");
    EXPECT_EQ(view.title(), "Tavero");
}

} // namespace
} // namespace tavero::test

// Start-up as the host runs it: the window goes up with its first screen, and a cache that cannot be read
// ends in a readable failure screen that names the file and leaves it alone.
#include "cache/local_cache.h"
#include "main/app_main.h"
#include "platform/application_identity.h"
#include "screen_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>

namespace tavero::test {
namespace {

// Start-up runs once in a process, and the process's one cache keeps its connection once
// opened: so each case starts again in a fresh run of this program, filtered to itself, and
// passes when that run passes. Returns false in that run, where the case itself goes on.
bool ranInAProcessOfItsOwn() {
    static const char caseVariable[] = "TAVERO_STARTUP_CASE";
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + info->name();
    if (qEnvironmentVariable(caseVariable) == name) return false;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : environment.keys())
        if (variable.startsWith(QLatin1String("GTEST_"))) environment.remove(variable); // one run, unshuffled
    environment.insert(QString::fromLatin1(caseVariable), name);
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    const bool ended = run.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_TRUE(ended) << "the case's own run did not end\n" << output.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    if (!ended) run.kill();
    return true;
}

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

    // The text the failure screen shows in its item `name`.
    QString shown(const char *name) const {
        QObject *item = findNamed(view.rootObject(), QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item ? item->property("text").toString() : QString();
    }
    static QByteArray bytesOf(const QString &file) {
        QFile opened(file);
        return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
    }

    const QString path =
        (usePrivateHome(),
         QDir(platform::applicationSupportDirectory()).filePath(QString::fromLatin1(LocalCache::fileName)));
    QQuickView view;
};

TEST_F(StartupTest, AnUnreadableCacheShowsWhatFailedAndWhereWithoutTouchingTheFile) {
    if (ranInAProcessOfItsOwn()) return;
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

TEST_F(StartupTest, ALinkWhereTheFileBelongsIsRefusedAndWhatItLeadsToStaysAsItWas) {
    if (ranInAProcessOfItsOwn()) return;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("hosts"));
    const QByteArray content("127.0.0.1 localhost\n");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ASSERT_EQ(::chmod(victim.toLocal8Bit().constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(victim, path));
    test::waitFor(runApp(view));

    ASSERT_NE(view.rootObject(), nullptr);
    EXPECT_EQ(view.rootObject()->property("screenKind").toString(), "failure");
    EXPECT_TRUE(shown("startupFailureReason").contains(QStringLiteral("symbolic link")))
        << shown("startupFailureReason").toStdString();
    EXPECT_TRUE(shown("startupFailureAdvice").contains(QDir::toNativeSeparators(path)));
    struct stat status {};
    ASSERT_EQ(::stat(victim.toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(bytesOf(victim), content);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST_F(StartupTest, AFileOfANewerVersionSaysWhatTheUserCanDo) {
    if (ranInAProcessOfItsOwn()) return;
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    const int written = sqlite3_exec(db, "CREATE TABLE kv2 (k, v); PRAGMA user_version = 2", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(written, SQLITE_OK);
    const QByteArray before = bytesOf(path);
    test::waitFor(runApp(view));

    ASSERT_NE(view.rootObject(), nullptr);
    EXPECT_EQ(view.rootObject()->property("screenKind").toString(), "failure");
    const QString reason = shown("startupFailureReason");
    EXPECT_TRUE(reason.contains(QStringLiteral("written by a newer version of Tavero, or by another program")))
        << reason.toStdString();
    const QString advice = shown("startupFailureAdvice");
    EXPECT_TRUE(advice.contains(QStringLiteral("update Tavero"))) << advice.toStdString();
    EXPECT_TRUE(
        advice.contains(QStringLiteral("move the file ") + QDir::toNativeSeparators(path) + QStringLiteral(" aside")))
        << advice.toStdString();
    EXPECT_FALSE(advice.contains(QStringLiteral("can be read and written"))) << advice.toStdString();
    EXPECT_EQ(shown("startupFailureFile"), QStringLiteral("File: ") + QDir::toNativeSeparators(path));
    EXPECT_EQ(bytesOf(path), before);
}

// The window goes up once, already on the login screen: a start without a stored session
// never shows the splash.
TEST_F(StartupTest, AnEmptyCacheOpensTheWindowOnTheLoginScreen) {
    if (ranInAProcessOfItsOwn()) return;
    int shows = 0;
    QString screenWhenShown;
    bool visibleBefore = true;
    test::waitFor(runApp(view, [&] {
        ++shows;
        visibleBefore = view.isVisible();
        const QObject *screen = view.rootObject()->property("screen").value<QObject *>();
        screenWhenShown = screen ? screen->objectName() : QStringLiteral("(none)");
        view.show();
    }));
    ASSERT_NE(view.rootObject(), nullptr);
    EXPECT_EQ(view.rootObject()->property("screenKind").toString(), "login");
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(visibleBefore);
    EXPECT_EQ(screenWhenShown, "loginScreen");
    EXPECT_EQ(view.title(), "Tavero");
}

} // namespace
} // namespace tavero::test

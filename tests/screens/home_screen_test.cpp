// The home screen loaded in the application's root, offscreen, over a real session that
// syncs with a scripted HTTPS server on loopback.
#include "fixtures/desk_fixtures.h"
#include "main/root_view.h"
#include "platform/network_links.h"
#include "screens/home/home_rows_model.h"
#include "screens/home/home_screen_state.h"
#include "session/session_controller.h"
#include "support/quick_helpers.h"
#include "support/temp_cache.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavero::test {
namespace {

using screens::HomeRowsModel;
using screens::HomeScreenState;

// The item called `name` under `from` (delegates and repeated items are found through the
// visual tree).
QQuickItem *findItem(QObject *from, const QString &name) { return qobject_cast<QQuickItem *>(findNamed(from, name)); }

// Walks the visual tree depth first and adds a button before the buttons inside it. Hidden ones
// are collected too; the caller has to sort them out.
void collectButtons(QQuickItem *from, QList<QQuickItem *> &buttons) {
    // The class is asked for by name because Qt does not declare it in a public header.
    if (from->inherits("QQuickAbstractButton")) buttons << from;
    for (QQuickItem *child : from->childItems())
        collectButtons(child, buttons);
}

// The session's clock stands still here, so ages on the screen depend only on the clock a test
// gives to the screen.
const QDateTime present{QDate(2026, 12, 22), QTime(19, 30, 0), Qt::LocalTime};

// Each test starts signed in, with the home screen shown in an active window. The server's handler
// reads the fixture's fields at each request, so a test changes the next sync just by assigning to
// them.
class HomeScreenTest : public ::testing::Test {
protected:
    HomeScreenTest() {
        // The fixture holds both replies in one document; each part becomes the body of its own
        // path.
        const Json desk = fixtures::desk("desk_busy.json");
        me = QByteArray::fromStdString(desk["me"].dump());
        dashboard = QByteArray::fromStdString(desk["dashboard"].dump());
        server.setHandler([this](const RecordedRequest &request) {
            // A path that none of the conditions below names keeps this 404.
            ScriptedReply reply = ScriptedReply::json(404, R"({"error":"Not found."})");
            // A set failure hits this path alone: the dashboard would still answer 200.
            if (request.path == "/api/native/me")
                reply = failure.isEmpty() ? ScriptedReply::json(200, me) : ScriptedReply::json(503, failure);
            if (request.path == "/api/native/dashboard") reply = ScriptedReply::json(200, dashboard);
            if (request.path == "/api/native/login")
                reply = ScriptedReply::json(
                    200, R"({"token":"tok-2","user":{"name":"Ananya Rao"},"venue":{"name":"Saffron Table"}})");
            // Applies to every path, so a sync that makes several requests one after another is
            // held up by each of them.
            reply.delayMs = delayMs;
            return reply;
        });
        // Signed in on a previous run: the cached token signs the session in at boot.
        test::waitFor(temp.cache->put(QStringLiteral("token"), Json("tok-1")));
        // Shares the link object with the test, so link->setUp(false) takes effect in a session
        // that is already running.
        session = std::make_unique<SessionController>(SessionDependencies{
            temp.cache.get(), server.endpoint(std::chrono::seconds(5)), link, [] { return present; }});
        // Boot has to end before the root is shown, so that the root finds a signed-in session and
        // opens on the home screen.
        test::waitFor(session->boot());

        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(900, 760);
        showRoot(view, *session);
        view.show();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function in a way a
        // constructor does not allow. A failure here is recorded and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Key shortcuts such as Ctrl+R and Ctrl+3 need an active window, so the tests can't start
        // before it is one.
        view.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        EXPECT_NE(home(), nullptr) << "the root does not show the home screen";
    }

    // Looked up anew on each call, because the root swaps screens at log out and sign in. It is
    // null while the login screen is shown.
    QQuickItem *home() { return findItem(view.rootObject(), QStringLiteral("homeScreen")); }
    // Needs the home screen to be there, as home() is used unchecked. After a log out, wait for
    // home() before calling this.
    HomeScreenState *state() { return home()->property("homeState").value<HomeScreenState *>(); }
    QQuickItem *item(const char *name) { return findItem(home(), QString::fromLatin1(name)); }
    QQuickItem *list() { return item("homeList"); }
    // The delegate of body row `row`, when it has one.
    QQuickItem *delegate(int row) {
        // Stays null if the call can't be made. The list itself also returns null for a row it has
        // not created a delegate for, so a frame should be drawn before asking.
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, row));
        return found;
    }
    // Reads the model and not the delegate, so the row need not be in view or drawn. The value is
    // found by role name, the way QML names it.
    QString rowText(int row, const char *role) {
        const HomeRowsModel &rows = *state()->rows();
        return rows.data(rows.index(row), rows.roleNames().key(role)).toString();
    }
    // Sends a real mouse click to the middle of the item, in window coordinates. A null target
    // fails the test but returns only from this helper; the test goes on.
    void click(QQuickItem *target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // Runs one sync to its end, as the Refresh action starts it.
    void refreshAndSettle() {
        // Has to listen before the key is pressed, since a sync may end inside the key press and
        // its signal would be missed.
        QSignalSpy notified(session.get(), &SessionController::notified);
        QTest::keyClick(&view, Qt::Key_R, Qt::ControlModifier);
        // Without a link the sync ends at once, before the key press returns.
        ASSERT_TRUE(!notified.isEmpty() || notified.wait(5000)) << "Ctrl+R started no refresh";
        // Lets work that was queued by the notification run before the caller looks at the screen.
        QCoreApplication::processEvents();
    }
    // Draws one more frame and returns once it is on screen: the rebuild and the list's
    // layout that were due before it have run.
    void renderFrame() {
        // Watches before the frame is asked for, so a quick swap can't slip by.
        QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
        // Asks for a frame even when nothing on screen has changed; without it the wait could run
        // out on a still window.
        view.update();
        ASSERT_TRUE(swapped.wait(10000)) << "no frame was drawn";
    }

    // Members are destroyed in reverse order, so the view goes before the session it shows, and
    // the session before the link, the cache and the server it works with.
    TestHttpsServer server;
    TempCache temp;
    std::shared_ptr<ScriptedLinks> link = std::make_shared<ScriptedLinks>();
    std::unique_ptr<SessionController> session;
    QQuickView view;
    // Bodies the handler sends. An empty failure means that the sign-in check succeeds.
    QByteArray me, dashboard, failure;
    // Milliseconds the server waits before each reply; tests raise it to catch a sync while it is
    // still running.
    int delayMs = 0;
};

TEST_F(HomeScreenTest, TopBarShowsVenueUserStatusAndNamedActions) {
    EXPECT_EQ(item("venueTitle")->property("text").toString(), QStringLiteral("Saffron Table"));
    EXPECT_EQ(item("userLine")->property("text").toString(), QStringLiteral("Ananya Rao"));
    EXPECT_EQ(item("statusChip")->property("label").toString(), QStringLiteral("Online"));
    EXPECT_EQ(item("refreshButton")->property("toolTip").toString(), QStringLiteral("Refresh"));
    EXPECT_EQ(item("logoutButton")->property("toolTip").toString(), QStringLiteral("Log out"));

    // Every control can be named by a screen reader.
    QAccessible::setActive(true);
    // Counted because the loop checks nothing when it finds no button, and would then pass.
    int controls = 0;
    QList<QQuickItem *> buttons;
    collectButtons(home(), buttons);
    for (QQuickItem *control : buttons) {
        // Hidden buttons are neither counted nor asked for a name.
        if (!control->isVisible()) continue;
        ++controls;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(controls, 6); // Refresh, Log out and the four tabs
    EXPECT_EQ(QAccessible::queryAccessibleInterface(item("refreshButton"))->text(QAccessible::Name),
              QStringLiteral("Refresh"));
}

TEST_F(HomeScreenTest, BannerShowsAboveEveryTabAndGoesWhenTheErrorClears) {
    // The text of "error" in the server's reply is what the banner has to show, word for word.
    failure = R"({"error":"Tavero is down for maintenance."})";
    refreshAndSettle();
    for (const char *tab : {"homeTab", "ordersTab", "kitchenTab", "moreTab"}) {
        click(item(tab));
        // Delegates follow a tab change only once the list has been laid out, so a frame comes
        // before delegate().
        renderFrame();
        QQuickItem *first = delegate(0);
        ASSERT_NE(first, nullptr) << tab;
        EXPECT_EQ(first->objectName(), QStringLiteral("errorBanner")) << tab;
        EXPECT_EQ(first->property("text").toString(), QStringLiteral("Tavero is down for maintenance.")) << tab;
        // The banner must come once, with the tab's own rows starting right below it.
        EXPECT_NE(delegate(1)->objectName(), QStringLiteral("errorBanner")) << tab;
    }
    failure.clear();
    refreshAndSettle();
    renderFrame();
    // More was the last tab clicked and is still selected, so its card with the venue's name moves
    // up to row 0.
    EXPECT_NE(delegate(0)->objectName(), QStringLiteral("errorBanner"));
    EXPECT_EQ(rowText(0, "kind"), QString::number(static_cast<int>(screens::HomeRow::Kind::InfoCard)));
    EXPECT_EQ(rowText(0, "title"), QStringLiteral("Saffron Table"));
}

TEST_F(HomeScreenTest, SelectedTabSurvivesNotificationsAndKeysPickTabs) {
    // Tabs are counted from 1 on the keyboard and from 0 in the state: Ctrl+3 gives tab 2, the
    // kitchen.
    QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(state()->selectedTab(), 2);
    EXPECT_EQ(rowText(0, "title"), QStringLiteral("Kitchen (6)"));

    refreshAndSettle(); // finished online
    EXPECT_EQ(state()->selectedTab(), 2);
    // From here a sync ends without reaching the server, but it still notifies, which is what
    // could throw the selection back.
    link->setUp(false);
    refreshAndSettle(); // no link: offline
    EXPECT_EQ(state()->selectedTab(), 2);
    EXPECT_EQ(item("statusChip")->property("label").toString(), QStringLiteral("Offline · cached"));
    EXPECT_EQ(rowText(0, "title"), QStringLiteral("Kitchen (6)")); // the cached desk stays
    link->setUp(true);
    refreshAndSettle(); // back online
    EXPECT_EQ(state()->selectedTab(), 2);
    EXPECT_EQ(item("statusChip")->property("label").toString(), QStringLiteral("Online"));

    click(item("ordersTab"));
    EXPECT_EQ(state()->selectedTab(), 1);
    click(item("ordersTab")); // the selected tab again: nothing changes
    EXPECT_EQ(state()->selectedTab(), 1);
    EXPECT_EQ(rowText(0, "title"), QStringLiteral("Open bills (9)"));
}

TEST_F(HomeScreenTest, ANotificationThatChangesNothingKeepsTheDelegates) {
    click(item("ordersTab"));
    renderFrame();
    // Pointers are kept to tell a delegate that was updated from one that was rebuilt with the
    // same texts. A reset of the model would replace them all.
    QQuickItem *heading = delegate(0);
    QQuickItem *firstBill = delegate(1);
    QQuickItem *secondBill = delegate(2);
    ASSERT_TRUE(heading && firstBill && secondBill);
    // Set up once the tab's rows are in place, so that only the syncs below are counted.
    QSignalSpy resets(state()->rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(state()->rows(), &QAbstractItemModel::dataChanged);

    refreshAndSettle(); // the same desk again
    renderFrame();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(delegate(1), firstBill);

    // The next sync changes one bill: that row takes the new amount in its own delegate.
    Json changed = Json::parse(dashboard.toStdString());
    // Index 1 is the second bill, which is row 2 because the heading takes row 0.
    changed["stats"]["orders"][1]["totalLabel"] = "₹5,210";
    dashboard = QByteArray::fromStdString(changed.dump());
    refreshAndSettle();
    renderFrame();
    EXPECT_EQ(resets.count(), 0);
    // A single report, so the other bills and the heading, whose count is the same, were left
    // alone.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(delegate(0), heading);
    EXPECT_EQ(delegate(1), firstBill);
    EXPECT_EQ(delegate(2), secondBill);
    EXPECT_EQ(secondBill->property("amount").toString(), QStringLiteral("₹5,210"));
}

TEST_F(HomeScreenTest, PullingAShortTabDownRefreshesWithASpinnerUntilTheSyncEnds) {
    click(item("moreTab"));
    renderFrame();
    // The list has nothing to scroll here, which is the case where a pull could go unnoticed. If
    // the tab ever outgrew the window, this test would no longer cover it.
    ASSERT_LT(list()->property("contentHeight").toReal(), list()->height()); // one short panel
    const int before = server.requestCount("/api/native/me");
    delayMs = 400; // the sync is still running after the drag

    // Starts 40 pixels below the top of the list, in the middle of its width.
    const QPoint start = list()->mapToScene(QPointF(list()->width() / 2, 40)).toPoint();
    QTest::mousePress(&view, Qt::LeftButton, {}, start);
    // Twenty moves of 12 pixels, 16 ms apart, make a drag of 240 pixels in about a third of a
    // second. Small steps let the list see a drag and not one jump.
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(&view, start + QPoint(0, step * 12), 16);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, start + QPoint(0, 240), 16);

    // Polls, because the refresh need not have started by the time the release returns. The
    // delayed replies keep it running long enough to be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state()->refreshing(); }, 2000)) << "the pull started no refresh";
    QQuickItem *spinner = item("pullIndicator");
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state()->refreshing(); }, 5000));
    // One drag starts exactly one sync, however many moves it was made of.
    EXPECT_EQ(server.requestCount("/api/native/me"), before + 1);
    // Allows the spinner some time to leave after refreshing() has turned false.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !spinner->isVisible(); }, 2000));
}

TEST_F(HomeScreenTest, SyncLineAgesWithTheScreensClockAtEachNotification) {
    // The desk was synced at `present` (the session's clock); the screen's clock runs on.
    EXPECT_EQ(rowText(1, "kind"), QString::number(static_cast<int>(screens::HomeRow::Kind::SyncLine)));
    // Five and a half minutes are shown as "5m ago": the spare 30 seconds are dropped. Nothing is
    // expected of the new clock until the next notification.
    state()->setClock([] { return present.addSecs(5 * 60 + 30); });
    link->setUp(false); // a refresh that only finds no link still rebuilds the screen
    refreshAndSettle();
    EXPECT_EQ(rowText(1, "text"), QStringLiteral("Tue, 22 Dec · Synced 5m ago"));
    // The link is still down, so the time of the last sync stays at `present` and the age is the
    // full 3 × 3600 seconds, "3h ago".
    state()->setClock([] { return present.addSecs(qint64{3} * 3600); });
    refreshAndSettle();
    EXPECT_EQ(rowText(1, "text"), QStringLiteral("Tue, 22 Dec · Synced 3h ago"));
}

TEST_F(HomeScreenTest, RefreshStartsAnotherSyncOnEveryPressAndStaysEnabled) {
    // Keeps the first sync running when the second click comes.
    delayMs = 300;
    const int before = server.requestCount("/api/native/me");
    QSignalSpy notified(session.get(), &SessionController::notified);
    click(item("refreshButton"));
    click(item("refreshButton"));
    EXPECT_TRUE(item("refreshButton")->isEnabled());
    EXPECT_FALSE(state()->refreshing());                                       // the button shows no progress
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified.count() == 2; }, 5000)); // both syncs ended
    // Two more requests on both paths show that the second press ran a full sync and was not
    // merged into the first.
    EXPECT_EQ(server.requestCount("/api/native/me"), before + 2);
    EXPECT_EQ(server.requestCount("/api/native/dashboard"), before + 2);
}

TEST_F(HomeScreenTest, LogOutShowsTheLoginScreenAndTheNextSignInStartsOnHome) {
    // Leaves the first tab, so that the check after the next sign-in can tell a fresh start from a
    // kept selection.
    click(item("kitchenTab"));
    ASSERT_EQ(state()->selectedTab(), 2);
    click(item("logoutButton"));
    // Both are waited for: the session may be signed out a moment before the root has taken the
    // home screen away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->isSignedIn() && !home(); }, 5000));
    EXPECT_NE(findItem(view.rootObject(), QStringLiteral("loginScreen")), nullptr);

    // The handler answers any login with a new token and does not look at the name or password.
    test::waitFor(session->login(QStringLiteral("owner@saffron.in"), QStringLiteral("secret")));
    // state() reads through home(), so the screen has to exist before the selection is asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr; }, 5000));
    EXPECT_EQ(state()->selectedTab(), 0);
    EXPECT_EQ(rowText(0, "title"), QStringLiteral("Today"));
}

} // namespace
} // namespace tavero::test

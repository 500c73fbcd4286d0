// The desk as a user drives it: the real root and screens, offscreen, over the real local
// service. Each step goes through the screens' own state objects, as the QML does.
#include "e2e_fixture.h"

#include "main/root_view.h"
#include "screens/home/home_screen_state.h"
#include "screens/login/login_state.h"
#include "screens/signup/signup_state.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace tavero::e2e {
namespace {

using screens::HomeScreenState;

// Puts a session's root into a real window, so a test can wait for a screen to appear and then
// work that screen's state object directly. The usual order is show(), becomes(), then find(),
// because the state objects are looked up in the tree of the root that show() loaded.
class ScreensEndToEndTest : public EndToEndTest {
protected:
    void show(SessionController &session) {
        view = std::make_unique<QQuickView>();
        view->resize(1180, 800);
        showRoot(*view, session);
        view->show();
    }
    [[nodiscard]] QString screenKind() const { return view->rootObject()->property("screenKind").toString(); }
    // Runs the event loop until the root reports this kind, for at most 10 seconds. A timeout
    // returns false and does not fail the test by itself, so callers have to assert the result.
    [[nodiscard]] bool becomes(const char *kind) const {
        return QTest::qWaitFor([&] { return screenKind() == QLatin1String(kind); }, 10000);
    }
    // Searches by type through the whole tree under the root and gives null when there is no such
    // object. The tree owns what is returned, so look it up again after a change of screen.
    template <typename State> State *find() const { return view->rootObject()->findChild<State *>(); }

    std::unique_ptr<QQuickView> view;
};

TEST_F(ScreensEndToEndTest, CodeSignInThenOfflineThenLogOut) {
    auto session = startSession();
    show(*session);
    ASSERT_TRUE(becomes("login"));

    auto *login = find<screens::LoginState>();
    ASSERT_NE(login, nullptr);
    // The number is typed with a space on either side, and the code must still be sent.
    login->setPhone(QStringLiteral(" 9876543210 "));
    login->sendPhoneCode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->codeSent(); }, 10000)) << login->errorText().toStdString();
    ASSERT_TRUE(login->noticeText().startsWith(QStringLiteral("Dev code: "))) << login->noticeText().toStdString();
    // "Dev code: " is 10 characters long, so mid(10) leaves the code alone.
    login->setCode(login->noticeText().mid(10));
    login->verifyPhoneCode();
    ASSERT_TRUE(becomes("home"));

    auto *home = find<HomeScreenState>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->title(), QStringLiteral("Saffron Table, Indiranagar"));
    EXPECT_EQ(home->statusLabel(), QStringLiteral("Online"));
    home->setSelectedTab(1); // Orders
    const int rowsOnline = home->rows()->rowCount();
    // More than one row is needed here: with an empty list, the offline comparison below would
    // pass without showing that the bills were kept.
    EXPECT_GT(rowsOnline, 1);

    service->stop();
    home->refresh();
    // refresh() does not wait for the outcome; the label turns only after the attempt on the
    // stopped service has failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->statusLabel() == QStringLiteral("Offline · cached"); }, 30000));
    EXPECT_EQ(home->selectedTab(), 1);
    EXPECT_EQ(home->rows()->rowCount(), rowsOnline); // the cached bills stay on screen

    home->logout();
    // The service is still stopped here, so logging out must not depend on a reply from it.
    EXPECT_TRUE(becomes("login"));
}

TEST_F(ScreensEndToEndTest, OrdinaryMistakesShowTheServicesOwnWords) {
    auto session = startSession();
    // What the service itself says to each request, asked directly.
    const auto serviceSays = [&](const char *path, const Json &body) {
        // Sends the body straight to the service, past the session and the form, and returns its
        // "error" text, or an empty string if the reply has none. Comparing with this keeps the
        // test right when the service's wording changes.
        const auto reply = service->post(path, body);
        EXPECT_EQ(reply.status, 400) << path;
        return QString::fromStdString(Json::parse(reply.body).value("error", std::string()));
    };
    // Relies on the form being busy by the time its send call returns; otherwise the wait would
    // end at once and the error text would be read too early.
    const auto waitIdle = [](screens::FormState &form) { return QTest::qWaitFor([&] { return !form.busy(); }, 10000); };

    // This state object lives outside any view, so the test hands it the session itself.
    screens::LoginState login;
    login.setSession(session.get());
    login.setPhone(QStringLiteral("98765")); // five digits
    login.sendPhoneCode();
    ASSERT_TRUE(waitIdle(login));
    EXPECT_EQ(login.errorText(),
              serviceSays("/api/native/otp/send", {{"channel", "phone"}, {"intent", "login"}, {"phone", "98765"}}));

    const struct {
        const char *name;
        const char *owner;
        // Each case breaks one rule and keeps the other field acceptable: "short12" has 7
        // characters with a name given, while the empty name comes with a 13-character password.
        const char *password;
    } signups[] = {{"a 7-character password", "Asha Rao", "short12"}, {"an empty name", "", "long-enough-1"}};
    for (const auto &c : signups) {
        // A new state for each case, so an error left by the previous one cannot satisfy the
        // check.
        screens::SignupState signup;
        signup.setSession(session.get());
        signup.setEmail(QStringLiteral("new-owner@tavero.test"));
        signup.setName(QString::fromLatin1(c.owner));
        signup.setPassword(QString::fromLatin1(c.password));
        signup.setRestaurant(QStringLiteral("Dosa Corner"));
        signup.emailSignup();
        ASSERT_TRUE(waitIdle(signup)) << c.name;
        EXPECT_EQ(signup.errorText(), serviceSays("/api/native/signup", {{"name", c.owner},
                                                                         {"email", "new-owner@tavero.test"},
                                                                         {"password", c.password},
                                                                         {"restaurant", "Dosa Corner"},
                                                                         {"kind", "restaurant"}}))
            << c.name;
        EXPECT_NE(signup.errorText(), QStringLiteral("Could not reach Tavero. Check your connection.")) << c.name;
    }
}

TEST_F(ScreensEndToEndTest, ARestartWithTheServiceDownShowsTheCachedDesk) {
    {
        // The inner scope destroys the first session before the service stops, so the restarted
        // one has just the cache file to start from.
        auto session = startSession();
        test::waitFor(session->login(QString::fromLatin1(demoEmail), QString::fromLatin1(demoPassword)));
    }
    service->stop();
    auto restarted = startSession();
    show(*restarted);
    ASSERT_TRUE(becomes("home"));
    auto *home = find<HomeScreenState>();
    ASSERT_NE(home, nullptr);
    // Checked without waiting for a refresh: startSession() returns after boot() has finished, and
    // by then the session must know it is offline.
    EXPECT_EQ(home->statusLabel(), QStringLiteral("Offline · cached"));
    EXPECT_EQ(home->title(), QStringLiteral("Saffron Table, Indiranagar"));
    home->setSelectedTab(2); // Kitchen: the cached tickets
    EXPECT_GT(home->rows()->rowCount(), 1);
}

TEST_F(ScreensEndToEndTest, ARevokedTokenPutsTheLoginScreenBack) {
    auto session = startSession();
    test::waitFor(session->login(QString::fromLatin1(demoEmail), QString::fromLatin1(demoPassword)));
    show(*session);
    ASSERT_TRUE(becomes("home"));
    ASSERT_EQ(service->post("/__test/revoke", Json{{"all", true}}).status, 200);
    // The open desk is not told of the revocation; it finds out when this refresh is turned down.
    find<HomeScreenState>()->refresh();
    ASSERT_TRUE(becomes("login"));
    for (const char *key : LocalCache::sessionKeys)
        EXPECT_FALSE(test::waitFor(temp.cache->getString(QString::fromLatin1(key))).has_value()) << key;
}

} // namespace
} // namespace tavero::e2e

// The root and the sign-in screens loaded offscreen over a real session: what the slot
// shows, what survives a notification, the signup page on the stack, and the keyboard.
#include "core/failures.h"
#include "main/root_view.h"
#include "screen_fixture.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickView>

namespace tavero::test {
namespace {

class ShellScreenTest : public ScreenTest {
protected:
    ShellScreenTest() {
        view.setResizeMode(QQuickView::SizeRootObjectToView); // the root fills the 720 x 900 window
        view.resize(720, 900);
        showRoot(view, *session);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QQuickItem *root() const { return view.rootObject(); }
    QString screenKind() const { return root()->property("screenKind").toString(); }
    QObject *stack() const { return root()->property("pageStack").value<QObject *>(); }
    int stackDepth() const { return stack()->property("depth").toInt(); }
    QQuickItem *item(const char *name) const {
        auto *found = qobject_cast<QQuickItem *>(findNamed(root(), QString::fromLatin1(name)));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QObject *form(const char *screen) const { return item(screen)->property("form").value<QObject *>(); }
    QString text(const char *field) const { return item(field)->property("text").toString(); }

    // Gives `field` the keyboard focus and types into it as a person would.
    void type(const char *field, const QString &text) {
        QQuickItem *target = item(field);
        target->forceActiveFocus();
        EXPECT_TRUE(eventually([&] { return target->hasActiveFocus(); })) << field;
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
    }
    void pressReturn() { QTest::keyClick(&view, Qt::Key_Return); }
    // Waits for the page stack's transition and the login pages' slide to end.
    void settle() {
        const auto pagesAtRest = [this] {
            auto *pages = qobject_cast<QQuickItem *>(findNamed(root(), QStringLiteral("loginPages")));
            auto *list = pages ? pages->property("contentItem").value<QQuickItem *>() : nullptr;
            return !list || qFuzzyCompare(1 + list->property("contentX").toReal(),
                                          1 + pages->property("currentIndex").toInt() * list->width());
        };
        EXPECT_TRUE(eventually([&] { return !stack()->property("busy").toBool() && pagesAtRest(); }));
    }

    QQuickView view;
};

TEST_F(ShellScreenTest, TheRootShowsTheSplashUntilTheSessionIsRestored) {
    auto fresh = std::make_unique<SessionController>(
        SessionDependencies{temp.cache.get(), server.endpoint(), std::make_shared<ScriptedLinks>(), {}});
    QQuickView other;
    showRoot(other, *fresh);
    EXPECT_EQ(other.rootObject()->property("screenKind").toString(), "splash");
    EXPECT_EQ(other.title(), "Tavero");
    test::waitFor(fresh->boot());
    EXPECT_EQ(other.rootObject()->property("screenKind").toString(), "login");
}

// A stored session in a window on screen: the splash stays until the home screen, made out
// of sight, is drawn, and goes then; the window shows one screen at a time, never none, and
// the home screen ends up whole, on top, with the focus on its list.
TEST_F(ShellScreenTest, AStoredSessionsHomeScreenTakesOverFromTheSplashInAWindowOnScreen) {
    test::waitFor(temp.cache->put(QStringLiteral("token"), Json("tok-1")));
    route({});
    auto restored = std::make_unique<SessionController>(
        SessionDependencies{temp.cache.get(), server.endpoint(), std::make_shared<ScriptedLinks>(), {}});
    QStringList drawn; // the screen of each frame, as it is synchronised for drawing (outlives the view)
    QQuickView other;
    other.resize(720, 900);
    showRoot(other, *restored);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QObject::connect(
        &other, &QQuickWindow::beforeSynchronizing, &other,
        [&] {
            const auto *screen = other.rootObject()->property("screen").value<QObject *>();
            const QString name = screen ? screen->objectName() : QStringLiteral("(none)");
            if (drawn.isEmpty() || drawn.last() != name) drawn << name;
        },
        Qt::DirectConnection);
    ASSERT_TRUE(eventually([&] { return !drawn.isEmpty(); }));

    test::waitFor(restored->boot());
    const auto screen = [&] { return other.rootObject()->property("screen").value<QQuickItem *>(); };
    ASSERT_TRUE(eventually([&] { return screen() && screen()->objectName() == "homeScreen"; }));
    ASSERT_TRUE(eventually([&] { return drawn.last() == "homeScreen"; }));
    EXPECT_EQ(drawn, QStringList({"splash", "homeScreen"}));
    EXPECT_EQ(findNamed(other.rootObject(), QStringLiteral("splash")), nullptr);
    const QQuickItem *slot = screen()->parentItem();
    EXPECT_EQ(slot->opacity(), 1.0);
    for (const QQuickItem *sibling : slot->parentItem()->childItems()) {
        if (sibling != slot) {
            EXPECT_LT(sibling->z(), slot->z());
        }
    }
    QQuickItem *focused = other.activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), "homeList");
}

TEST_F(ShellScreenTest, TypedTextsAndTheTabSurviveANotificationWhileSignedOut) {
    EXPECT_EQ(screenKind(), "login");
    type("phoneField", QStringLiteral("98765"));
    QPointer<QQuickItem> login = item("loginScreen");
    form("loginScreen")->setProperty("tab", 1);
    settle();
    type("emailField", QStringLiteral("owner@saffron.in"));

    // A sign-in attempt that the service refuses notifies once, at its start.
    server.route({{"/api/native/login", ScriptedReply::json(401, R"({"error":"Wrong password."})")}});
    EXPECT_THROW(test::waitFor(session->login(QStringLiteral("a"), QStringLiteral("b"))), ApiException);
    ASSERT_TRUE(nextFrame(view)); // the root has rebuilt for the notification

    EXPECT_EQ(item("loginScreen"), login.data());
    EXPECT_EQ(text("phoneField"), "98765");
    EXPECT_EQ(text("emailField"), "owner@saffron.in");
    EXPECT_EQ(form("loginScreen")->property("tab").toInt(), 1);
}

TEST_F(ShellScreenTest, ASignInReplyThatFailsItsTypeCheckKeepsTheLoginScreenThroughTheNextNotification) {
    QPointer<QQuickItem> login = item("loginScreen");
    const QPointer<QObject> loginForm = form("loginScreen"); // goes with the login screen
    loginForm->setProperty("tab", 1);
    loginForm->setProperty("email", QStringLiteral("owner@saffron.in"));
    loginForm->setProperty("password", QStringLiteral("secret"));
    const auto tryToSignIn = [&](const QByteArray &reply) {
        route({{"/api/native/login", ScriptedReply::json(200, reply)}});
        QMetaObject::invokeMethod(loginForm, "passwordLogin");
        ASSERT_TRUE(loginForm) << "the login screen went at the start of the try";
        ASSERT_TRUE(loginForm->property("busy").toBool());
        ASSERT_TRUE(eventually([&] { return !loginForm || !loginForm->property("busy").toBool(); }));
        ASSERT_TRUE(loginForm) << "the login screen went";
    };

    // The token and user would pass; the venue fails the type check.
    tryToSignIn(R"({"token":"tok-new","user":{"name":"Ananya"},"venue":[]})");
    EXPECT_EQ(item("errorLine")->property("text").toString(), messages::couldNotReach);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(screenKind(), "login");

    // The next try notifies at its start, still signed out; its own reply fails too.
    tryToSignIn(R"({"token":"tok-new","user":"Ananya"})");
    EXPECT_EQ(screenKind(), "login");
    EXPECT_EQ(item("loginScreen"), login.data());
    EXPECT_EQ(item("errorLine")->property("text").toString(), messages::couldNotReach);
    EXPECT_EQ(server.requestCount("/api/native/me"), 0);
}

TEST_F(ShellScreenTest, TheTabsAndThePagesFollowEachOther) {
    QQuickItem *emailTab = item("emailTab");
    QTest::mouseClick(&view, Qt::LeftButton, {}, emailTab->mapToScene(QPointF(emailTab->width() / 2, 10)).toPoint());
    ASSERT_TRUE(eventually([&] { return form("loginScreen")->property("tab").toInt() == 1; }));
    EXPECT_EQ(item("loginPages")->property("currentIndex").toInt(), 1);

    // Paging back, as a drag does, selects the Phone tab again.
    item("loginPages")->setProperty("currentIndex", 0);
    EXPECT_EQ(form("loginScreen")->property("tab").toInt(), 0);
    EXPECT_EQ(item("loginTabs")->property("currentIndex").toInt(), 0);
}

TEST_F(ShellScreenTest, TheCodeFieldTakesAtMostSixCharactersUnfiltered) {
    route({{"/api/native/otp/send", ScriptedReply::json(200, R"({"via":"dev","devCode":"482913"})")}});
    type("phoneField", QStringLiteral("9876543210"));
    pressReturn(); // on to the next control: the button
    pressReturn(); // which sends the code
    ASSERT_TRUE(eventually([&] { return form("loginScreen")->property("codeSent").toBool(); }));
    EXPECT_EQ(item("noticeLine")->property("text").toString(), "Dev code: 482913");
    EXPECT_EQ(bodyOf("/api/native/otp/send")["phone"], "9876543210");

    type("loginCodeField", QStringLiteral("12a4567890"));
    EXPECT_EQ(text("loginCodeField"), "12a456");
    EXPECT_EQ(form("loginScreen")->property("code").toString(), "12a456");
}

TEST_F(ShellScreenTest, ReturnDoesNothingWhileBusy) {
    server.route({{"/api/native/login", ScriptedReply{{}, true, false}}}); // never answers
    form("loginScreen")->setProperty("tab", 1);
    settle();
    type("emailField", QStringLiteral("owner@saffron.in"));
    pressReturn(); // on to the password
    EXPECT_TRUE(item("passwordField")->hasActiveFocus());
    type("passwordField", QStringLiteral("secret"));
    pressReturn();
    ASSERT_TRUE(form("loginScreen")->property("busy").toBool());
    EXPECT_FALSE(item("emailButton")->isEnabled());
    EXPECT_FALSE(item("createAccountButton")->isEnabled());
    pressReturn();
    pressReturn();

    ASSERT_TRUE(eventually([&] { return !form("loginScreen")->property("busy").toBool(); }));
    EXPECT_EQ(server.requestCount("/api/native/login"), 1);
    EXPECT_EQ(item("errorLine")->property("text").toString(), "Tavero took too long to reply. Try again.");
    EXPECT_TRUE(item("errorLine")->isVisible());
}

TEST_F(ShellScreenTest, TheSignupPageStaysOnTopOfTheHomeScreenUntilItClosesItself) {
    QMetaObject::invokeMethod(item("loginScreen"), "openSignup");
    settle();
    ASSERT_EQ(stackDepth(), 2);
    type("nameField", QStringLiteral("Ananya"));

    // Signed in beneath the page: the slot changes, the page stays with its texts.
    route({{"/api/native/login", ScriptedReply::json(200, signedInReply)},
           {"/api/native/signup", ScriptedReply::json(200, signedInReply)}});
    test::waitFor(session->login(QStringLiteral("owner@saffron.in"), QStringLiteral("pw")));
    EXPECT_EQ(screenKind(), "home");
    EXPECT_EQ(stackDepth(), 2);
    EXPECT_EQ(stack()->property("currentItem").value<QObject *>(), item("signupScreen"));
    EXPECT_EQ(text("nameField"), "Ananya");

    // A signup that succeeds closes the page and uncovers the home screen.
    form("signupScreen")->setProperty("tab", 1);
    QMetaObject::invokeMethod(form("signupScreen"), "mainAction");
    ASSERT_TRUE(eventually([&] { return stackDepth() == 1; }));
    EXPECT_EQ(bodyOf("/api/native/signup")["name"], "Ananya");
    EXPECT_EQ(screenKind(), "home");
}

TEST_F(ShellScreenTest, TheBackControlUncoversTheLoginScreenAsItWas) {
    type("phoneField", QStringLiteral("98765"));
    QPointer<QQuickItem> login = item("loginScreen");
    QMetaObject::invokeMethod(item("loginScreen"), "openSignup");
    settle();
    ASSERT_EQ(stackDepth(), 2);
    QMetaObject::invokeMethod(form("signupScreen"), "close");
    ASSERT_TRUE(eventually([&] { return stackDepth() == 1; }));
    EXPECT_EQ(item("loginScreen"), login.data());
    EXPECT_EQ(text("phoneField"), "98765");
}

} // namespace
} // namespace tavero::test

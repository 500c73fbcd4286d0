// The screens from the keyboard alone, over a real session and HTTPS server: where the
// focus starts, the order in which Tab and Shift+Tab visit the controls and the names that
// assistive technology hears, the hidden tab page kept out of both, the focus ring, the
// keys that move the home list, close the signup page and quit, and the texts that can be
// selected for copying.
#include "fixtures/desk_fixtures.h"
#include "main/root_view.h"
#include "screen_fixture.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include <functional>

namespace tavero::test {
namespace {

// Loads the real root view into an active window and sends key events to it. The helpers find
// items by object name and read the focus through its accessible name. They bring a screen about
// through its form object or the session, so the keys stay free for what a test checks. The view
// is a member of this class and is therefore destroyed before the ScreenTest base.
class KeyboardTest : public ScreenTest {
public: // the cases' arrange steps call these

    // The checks here are EXPECTs because gtest's ASSERT macros return from a void function, which
    // a constructor cannot do. A failure here is recorded, but the test body still runs.
    KeyboardTest() {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(720, 900);
        showRoot(view, *session);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Qt Quick gives an item the active focus only while its window is active. Without this
        // wait focusName() could find no focus item.
        view.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        settle();
    }

    QQuickItem *root() const { return view.rootObject(); }
    // A missing item fails the test but still comes back as null, so a caller that dereferences
    // the result relies on the name being there.
    QQuickItem *item(const char *name) const {
        auto *found = qobject_cast<QQuickItem *>(findNamed(root(), QString::fromLatin1(name)));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The state object behind a screen. Setting its properties or invoking its methods by name
    // changes the screen without typing or clicking.
    QObject *form(const char *screen) const { return item(screen)->property("form").value<QObject *>(); }
    // The depth is 1 with the login page alone and 2 with the signup page on top of it.
    int stackDepth() const { return root()->property("pageStack").value<QObject *>()->property("depth").toInt(); }
    void settle() { QTest::qWait(450); } // page slides and stack transitions

    // Returns a placeholder instead of failing, so that a list from walk() keeps its length and
    // the mismatch message shows which step had no focus or no accessible interface.
    static QString accessibleName(QQuickItem *target) {
        if (!target) return QStringLiteral("<nothing>");
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(target);
        return face ? face->text(QAccessible::Name)
                    : QStringLiteral("<no accessible: %1 %2>")
                          .arg(QString::fromLatin1(target->metaObject()->className()),
                               target->parentItem() ? target->parentItem()->objectName() : QString());
    }
    QString focusName() const { return accessibleName(view.activeFocusItem()); }

    // The names of the controls that `count` presses of Tab (or Shift+Tab) visit.
    QStringList walk(qsizetype count, bool backwards = false) {
        QStringList names;
        for (qsizetype i = 0; i < count; ++i) {
            // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier still set, so both are
            // sent.
            if (backwards)
                QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
            else
                QTest::keyClick(&view, Qt::Key_Tab);
            // The name is read after the press. The control where the walk starts is thus missing
            // from the list unless the walk comes round to it again.
            names << focusName();
        }
        return names;
    }

    // Takes the login screen to its code form. The reply is scripted before the action starts, and
    // the final settle() lets the focus reach the code field before a test reads it.
    void sendLoginCode() {
        route({{"/api/native/otp/send", ScriptedReply::json(200, R"({"ok":true,"via":"dev","devCode":"246810"})")}});
        form("loginScreen")->setProperty("phone", QStringLiteral("9876543210"));
        // For an unknown method name invokeMethod only returns false, so the wait for codeSent
        // below is what proves that the action ran.
        QMetaObject::invokeMethod(form("loginScreen"), "sendPhoneCode");
        ASSERT_TRUE(eventually([&] { return form("loginScreen")->property("codeSent").toBool(); }));
        settle();
    }
    void openSignup() {
        QMetaObject::invokeMethod(item("loginScreen"), "openSignup");
        settle();
        ASSERT_EQ(stackDepth(), 2);
    }
    // Signs in through the session, not the form, and returns when the home screen stands. The
    // three replies are in place before the login starts. The scroll test asks for 60 bills to get
    // a long list; the other callers need only 3.
    void signIn(std::size_t openBills) {
        const QByteArray dashboard = QByteArray::fromStdString(fixtures::generatedDashboard(openBills).dump());
        server.route({{"/api/native/login", ScriptedReply::json(200, signedInReply)},
                      {"/api/native/me", ScriptedReply::json(200, shortMeReply)},
                      {"/api/native/dashboard", ScriptedReply::json(200, dashboard)}});
        test::waitFor(session->login(QStringLiteral("owner@saffron.in"), QStringLiteral("secret")));
        // Polls with findNamed() because item() would record a failure on each try made before the
        // home screen exists.
        ASSERT_TRUE(eventually([&] { return findNamed(root(), QStringLiteral("homeScreen")) != nullptr; }));
        settle();
    }

    QQuickView view;
};

// A screen as the user finds it, the control that has the focus then (empty: the screen
// itself, no control), and the cycle of controls that Tab visits from there.
struct TabOrderCase {
    // Doubles as the test's name suffix through the generator at the end of the instantiation, so
    // it has to be unique and made of letters, digits or underscores.
    const char *name;
    std::function<void(KeyboardTest &)> arrange;
    QString start;
    // Holds what the presses visit after the start. On the login and signup screens it ends with
    // the start control, which closes the cycle. On Home the start, "Desk", is not in the list,
    // because Tab does not come back to it.
    QStringList order;
};
// gtest finds this by argument-dependent lookup and prints the name in messages; without it the
// struct would appear as raw bytes.
void PrintTo(const TabOrderCase &c, std::ostream *os) { *os << c.name; }

class TabOrderTest : public KeyboardTest, public ::testing::WithParamInterface<TabOrderCase> {};

TEST_P(TabOrderTest, TabAndShiftTabVisitTheVisibleControlsInReadingOrderByName) {
    const TabOrderCase &c = GetParam();
    c.arrange(*this);
    // An ASSERT that fails in a helper such as openSignup() leaves only that helper. This check
    // keeps the walk from running on the wrong screen.
    if (HasFatalFailure()) return;
    // An empty start accepts both no focus item and one that is not a Tab stop.
    if (c.start.isEmpty())
        EXPECT_FALSE(view.activeFocusItem() && view.activeFocusItem()->activeFocusOnTab()) << focusName().toStdString();
    else
        EXPECT_EQ(focusName(), c.start) << "the focus when the screen appears";

    // Forward once around, then back again.
    EXPECT_EQ(walk(c.order.size()), c.order);
    // The forward walk ends on the last name, so the way back begins with the one before it. On
    // Home it ends on "More", and five presses of Shift+Tab must give "Kitchen", "Orders", "Home",
    // "Log out", "Refresh".
    QStringList back = c.order.mid(0, c.order.size() - 1);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(walk(back.size(), true), back);
}

const QString phoneTab = QStringLiteral("Phone");
// The email field has the same accessible name as this tab. In the LoginEmail order the two stand
// side by side, first the tab and then the field, and only the position tells them apart.
const QString emailTab = QStringLiteral("Email");

INSTANTIATE_TEST_SUITE_P(
    Screens, TabOrderTest,
    ::testing::Values(TabOrderCase{"LoginPhone",
                                   [](KeyboardTest &) {},
                                   QStringLiteral("Mobile number"),
                                   {"Send code", "Create a restaurant account", phoneTab, emailTab, "Mobile number"}},
                      TabOrderCase{"LoginCodeSent",
                                   [](KeyboardTest &t) { t.sendLoginCode(); },
                                   QStringLiteral("6-digit code"),
                                   {"Verify & log in", "Use a different number", "Create a restaurant account",
                                    phoneTab, emailTab, "Mobile number", "6-digit code"}},
                      TabOrderCase{"LoginEmail",
                                   [](KeyboardTest &t) {
                                       t.form("loginScreen")->setProperty("tab", 1);
                                       t.settle();
                                       // The page was switched through the form, not by a key, so
                                       // the focus is put on the email field by hand to give the
                                       // walk a known start.
                                       t.item("emailField")->forceActiveFocus(Qt::TabFocusReason);
                                   },
                                   QStringLiteral("Email"),
                                   {"Password", "Log in", "Create a restaurant account", phoneTab, emailTab, "Email"}},
                      TabOrderCase{
                          "SignupPhone",
                          [](KeyboardTest &t) { t.openSignup(); },
                          QStringLiteral("Your name"),
                          {"Restaurant name", "Mobile number", "Send code", "Back", phoneTab, emailTab, "Your name"}},
                      TabOrderCase{"SignupEmail",
                                   [](KeyboardTest &t) {
                                       t.openSignup();
                                       // The name field keeps the focus over this change of tab,
                                       // so unlike in LoginEmail nothing has to be focused by
                                       // hand.
                                       t.form("signupScreen")->setProperty("tab", 1);
                                       t.settle();
                                   },
                                   QStringLiteral("Your name"),
                                   {"Restaurant name", "Email", "Password (8+ characters)", "Start free", "Back",
                                    phoneTab, emailTab, "Your name"}},
                      TabOrderCase{"Home",
                                   [](KeyboardTest &t) { t.signIn(3); },
                                   QStringLiteral("Desk"),
                                   {"Refresh", "Log out", "Home", "Orders", "Kitchen", "More"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, TheHiddenTabPageIsNeitherReachedNorShown) {
    // An item without an accessible interface gives false here. EXPECT_TRUE therefore also proves
    // that the hidden control has an interface and that it reports itself as invisible.
    auto invisibleToAssistiveTechnology = [](QQuickItem *target) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(target);
        return !target->isVisible() && face && face->state().invisible;
    };
    for (const char *name : {"emailField", "passwordField", "emailButton"})
        EXPECT_TRUE(invisibleToAssistiveTechnology(item(name))) << name;
    EXPECT_FALSE(invisibleToAssistiveTechnology(item("phoneField")));

    // The same check the other way round shows that the hidden state follows the tab and is not
    // fixed to the email page.
    form("loginScreen")->setProperty("tab", 1);
    settle();
    for (const char *name : {"phoneField", "phoneButton"})
        EXPECT_TRUE(invisibleToAssistiveTechnology(item(name))) << name;
    EXPECT_FALSE(invisibleToAssistiveTechnology(item("emailField")));
}

TEST_F(KeyboardTest, UsingADifferentNumberGivesTheNumberFieldTheFocus) {
    sendLoginCode();
    QMetaObject::invokeMethod(form("loginScreen"), "useDifferentNumber");
    // Polled, because the focus may move only after the form has changed back.
    EXPECT_TRUE(eventually([&] { return focusName() == QStringLiteral("Mobile number"); }))
        << focusName().toStdString();
}

TEST_F(KeyboardTest, EscapeClosesTheSignupPageAndTheFocusReturnsWhereItWas) {
    // The page is opened with Space from the focused button, not with openSignup(), so that there
    // is a known focus for Escape to bring back.
    item("createAccountButton")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&view, Qt::Key_Space);
    settle();
    ASSERT_EQ(stackDepth(), 2);
    EXPECT_EQ(focusName(), QStringLiteral("Your name"));
    QTest::keyClick(&view, Qt::Key_Escape);
    settle();
    EXPECT_EQ(stackDepth(), 1);
    EXPECT_EQ(focusName(), QStringLiteral("Create a restaurant account"));
}

TEST_F(KeyboardTest, CtrlQQuits) {
    // Qt.quit() in QML emits this signal of the engine. Counting it shows the request to quit
    // without ending the test program, and a count of exactly 1 also rules out a second request
    // from one key press.
    QSignalSpy quit(view.engine(), &QQmlEngine::quit);
    QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
}

// A focused control, a point on its ring and a point beside the ring, both in the
// control's coordinates; on the home screen or on the login screen.
struct RingCase {
    const char *name;
    const char *control;
    // A negative coordinate lies outside the control, where the rings of some controls are drawn.
    QPointF onRing;
    QPointF beside;
    bool home = false;
};
void PrintTo(const RingCase &c, std::ostream *os) { *os << c.name; }

class FocusRingTest : public KeyboardTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(FocusRingTest, AKeyboardFocusShowsARingOfAtLeastThreeToOneAgainstItsSurroundings) {
    const RingCase &c = GetParam();
    if (c.home) signIn(3);
    QQuickItem *control = item(c.control);
    // grabWindow() returns device pixels while the scene uses logical ones. At a device pixel
    // ratio of 2 the scene point (100, 50) is read at pixel (200, 100).
    auto at = [&](const QImage &image, QPointF p) {
        return image.pixelColor((control->mapToScene(p) * image.devicePixelRatio()).toPoint());
    };
    const QImage before = view.grabWindow();
    // The Tab reason marks the focus as coming from the keyboard, which is the kind of focus whose
    // ring is tested.
    control->forceActiveFocus(Qt::TabFocusReason);
    QTest::qWait(200);
    const QImage after = view.grabWindow();
    // Equal colours before the focus show that both points lie on the same surface, so a
    // difference afterwards comes from the ring and not from the background.
    EXPECT_EQ(at(before, c.onRing), at(before, c.beside)) << "a ring shows before the control has the focus";
    EXPECT_GE(contrast(at(after, c.onRing), at(after, c.beside)), 3.0)
        << at(after, c.onRing).name().toStdString() << " on " << at(after, c.beside).name().toStdString();
}

// The first two cases show how the points are chosen. A ring 2 to 4 px inside the left edge is hit
// in its middle at x = 3, and one 1 to 3 px outside at x = -2, while x = 9 and x = -7 lie well
// clear of it.
INSTANTIATE_TEST_SUITE_P(Controls, FocusRingTest,
                         ::testing::Values(
                             // The filled button's ring lies 2 to 4 px inside its edge, in white on the orange.
                             RingCase{"FilledButton", "phoneButton", {3, 26}, {9, 26}},
                             // The others' rings lie 1 to 3 px outside the shape, on the page.
                             RingCase{"TextButton", "createAccountButton", {-2, 20}, {-7, 20}},
                             // A tab's ring lies inside the tab, 4 to 6 px from its edge.
                             RingCase{"Tab", "emailTab", {2, 24}, {5, 24}},
                             // The icon button's ring circles its 40-px state layer; the navigation
                             // destination's rings its 64 x 32 indicator.
                             RingCase{"IconButton", "refreshButton", {24, 2}, {24, 7}, true},
                             RingCase{"NavigationDestination", "ordersTab", {56, 28}, {50, 28}, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, TheHomeListScrollsWithTheArrowPageAndEndKeys) {
    signIn(60);
    QTest::keyClick(&view, Qt::Key_2, Qt::ControlModifier); // Orders
    settle();
    QQuickItem *list = item("homeList");
    // The resting position is measured, not taken to be 0, and the steps below are checked
    // relative to it.
    const qreal top = list->property("contentY").toReal();
    auto contentY = [&] { return list->property("contentY").toReal(); };

    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(contentY(), top + 48);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(contentY(), top);
    // A page is the visible height less one arrow step of 48 px, so a strip of the old page stays
    // in sight. A list 600 px high moves by 552.
    const qreal page = list->height() - 48;
    ASSERT_GT(page, 48) << "the list is too short";
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(contentY(), top + page) << list->property("contentHeight").toReal();
    QTest::keyClick(&view, Qt::Key_PageDown);
    // Read after the second PageDown, so the check of PageUp holds even if the end of the list cut
    // that step short.
    const qreal before = contentY();
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(contentY(), before - page);
    QTest::keyClick(&view, Qt::Key_End);
    QTest::qWait(50);
    // The distance from the lower edge of the view to the end of the content with its margin. With
    // originY 0, contentHeight 3000, bottomMargin 16 and height 600 it is 0 at contentY 2416. The
    // values are read afresh on each call because a list may revise them while it scrolls.
    auto bottomGap = [&] {
        return list->property("originY").toReal() + list->property("contentHeight").toReal() +
               list->property("bottomMargin").toReal() - list->height() - contentY();
    };
    EXPECT_NEAR(bottomGap(), 0, 0.5) << "not at the end";
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::qWait(50);
    EXPECT_TRUE(list->property("atYBeginning").toBool());

    // From a focused control of the screen too.
    walk(1);
    // Makes sure that the focus sits on a button, so that the PageDown below has to reach the list
    // from there.
    ASSERT_EQ(focusName(), QStringLiteral("Refresh"));
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_GT(contentY(), top);
}

TEST_F(KeyboardTest, TheCodeNoticeAndTheErrorCanBeSelectedForCopying) {
    sendLoginCode();
    route({{"/api/native/otp/verify", ScriptedReply::json(400, R"({"error":"That code has expired."})")}});
    QMetaObject::invokeMethod(form("loginScreen"), "verifyPhoneCode");
    ASSERT_TRUE(eventually([&] { return form("loginScreen")->property("hasError").toBool(); }));
    for (const char *name : {"noticeLine", "errorLine"}) {
        QQuickItem *line = item(name);
        // The whole text must end up in selectedText, which a plain, unselectable QML Text does
        // not offer.
        QMetaObject::invokeMethod(line, "selectAll");
        EXPECT_EQ(line->property("selectedText").toString(), line->property("text").toString()) << name;
        // Without this check an empty line would pass, since an empty selection equals an empty
        // text.
        EXPECT_FALSE(line->property("text").toString().isEmpty()) << name;
        // The lines can be selected but are no Tab stops, which agrees with their absence from the
        // LoginCodeSent order.
        EXPECT_FALSE(line->activeFocusOnTab()) << name;
    }
    EXPECT_EQ(item("noticeLine")->property("text").toString(), QStringLiteral("Dev code: 246810"));
}

TEST_F(KeyboardTest, TheStartUpFailureAndItsFileCanBeSelectedForCopying) {
    // Shows the failure in the view that already holds the login screen. root() asks the view anew
    // on each call, so item() then searches the failure screen.
    showStartupFailure(view, QStringLiteral("The cache file is not a database."),
                       QStringLiteral("/home/ananya/.local/share/com.tavero.desk/tavero_local.db"));
    QTest::qWait(100);
    for (const char *name : {"startupFailureReason", "startupFailureFile"}) {
        QQuickItem *line = item(name);
        QMetaObject::invokeMethod(line, "selectAll");
        EXPECT_EQ(line->property("selectedText").toString(), line->property("text").toString()) << name;
    }
    // The "File: " label is part of the selectable text and is copied along with the path.
    EXPECT_EQ(item("startupFailureFile")->property("text").toString(),
              QStringLiteral("File: /home/ananya/.local/share/com.tavero.desk/tavero_local.db"));
}

} // namespace
} // namespace tavero::test

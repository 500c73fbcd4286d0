// The screens in a real X window, driven by keys pressed through the X server (XTest) as a
// person presses them: every kind of control takes Space, Return and keypad Enter alike,
// Left and Right move along tab bars, the focus ring comes back with the focus, a focused
// control is scrolled into view, and the home list's End, Home and page keys land exactly.
// What takes the focus is also read over the accessibility bus by another process
// (tests/a11y/focus_probe.py): nothing unnamed may take it.
#include "fixtures/desk_fixtures.h"
#include "main/root_view.h"
#include "screen_fixture.h"
#include "x_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <functional>

namespace tavero::test {
extern XSession *xSession;
namespace {

class WindowKeysTest : public ScreenTest {
public: // the cases' arrange steps call these
    WindowKeysTest() : keys(xSession->display()) {
        QObject::connect(session.get(), &SessionController::notified, [this] { ++notifications; });
    }

    void open(QSize size = {720, 900}) {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        showRoot(view, *session);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        ASSERT_TRUE(keys.ok());
    }

    QQuickItem *root() const { return view.rootObject(); }
    QQuickItem *item(const char *name) const {
        auto *found = qobject_cast<QQuickItem *>(findNamed(root(), QString::fromLatin1(name)));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QObject *form(const char *screen) const { return item(screen)->property("form").value<QObject *>(); }
    int stackDepth() const { return root()->property("pageStack").value<QObject *>()->property("depth").toInt(); }
    QQuickItem *focused() const { return view.activeFocusItem(); }
    bool hasKeyboardFocus(const char *name) const {
        QQuickItem *control = item(name);
        return control && control->hasActiveFocus() && control->property("visualFocus").toBool();
    }
    // The stack's slide has ended: one page, or two, and no transition running.
    bool stackSettled(int depth) const {
        auto *stack = root()->property("pageStack").value<QObject *>();
        return stack->property("depth").toInt() == depth && !stack->property("busy").toBool();
    }

    void signIn(std::size_t openBills) {
        const QByteArray dashboard = QByteArray::fromStdString(fixtures::generatedDashboard(openBills).dump());
        server.route({{"/api/native/login", ScriptedReply::json(200, signedInReply)},
                      {"/api/native/me", ScriptedReply::json(200, shortMeReply)},
                      {"/api/native/dashboard", ScriptedReply::json(200, dashboard)}});
        test::waitFor(session->login(QStringLiteral("owner@saffron.in"), QStringLiteral("secret")));
        ASSERT_TRUE(eventually([&] { return findNamed(root(), QStringLiteral("homeScreen")) != nullptr; }));
    }
    void openSignup() {
        QMetaObject::invokeMethod(item("loginScreen"), "openSignup");
        ASSERT_TRUE(eventually([&] { return stackSettled(2); }));
    }

    // The ring of a focused control, checked on the window's own picture: a point on the ring
    // stands out at 3:1 or more against a point beside it (control coordinates).
    bool ringShows(QQuickItem *control, QPointF onRing, QPointF beside) {
        return QTest::qWaitFor(
            [&] {
                const QImage picture = view.grabWindow();
                auto at = [&](QPointF p) {
                    return picture.pixelColor((control->mapToScene(p) * picture.devicePixelRatio()).toPoint());
                };
                return contrast(at(onRing), at(beside)) >= 3.0;
            },
            5000);
    }

    using ScreenTest::route;

    XKeyboard keys;
    QQuickView view;
    int notifications = 0; // of the session
};

// ---- Every kind of control takes Space, Return and keypad Enter, exactly once each ----

struct ControlCase {
    const char *name;
    const char *control;
    std::function<void(WindowKeysTest &)> arrange;
    // What the press must have done besides one click (nothing when empty).
    std::function<bool(WindowKeysTest &)> done;
};
struct KeyCase {
    const char *name;
    unsigned long keysym;
};
void PrintTo(const ControlCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class ControlKeyTest : public WindowKeysTest, public ::testing::WithParamInterface<std::tuple<ControlCase, KeyCase>> {
public:
    int notificationsAtPress = 0;
};

TEST_P(ControlKeyTest, AFocusedControlIsPressedOnceByTheKey) {
    const auto &[control, key] = GetParam();
    open();
    if (HasFatalFailure()) return;
    control.arrange(*this);
    if (HasFatalFailure()) return;
    QQuickItem *target = item(control.control);
    ASSERT_NE(target, nullptr);
    target->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(eventually([&] { return target->hasActiveFocus(); }));
    QSignalSpy clicks(target, SIGNAL(clicked()));
    notificationsAtPress = notifications;

    ASSERT_TRUE(keys.press(key.keysym)) << "the key did not reach the window";
    EXPECT_EQ(clicks.count(), 1);
    if (control.done) {
        EXPECT_TRUE(eventually([&] { return control.done(*this); }));
    }
}

const auto onLogin = [](WindowKeysTest &) {};
const auto onLoginWithCodeReply = [](WindowKeysTest &t) {
    t.route({{"/api/native/otp/send", ScriptedReply::json(200, R"({"ok":true,"via":"sms"})")}});
};
const auto onSignup = [](WindowKeysTest &t) { t.openSignup(); };
const auto onHome = [](WindowKeysTest &t) { t.signIn(3); };

INSTANTIATE_TEST_SUITE_P(ControlsByKeys, ControlKeyTest,
                         ::
                             testing::Combine(::testing::
                                                  Values(
                                                      // Each case waits for what the press started to end, so nothing
                                                      // outlives the test.
                                                      ControlCase{"FilledButton", "phoneButton", onLoginWithCodeReply,
                                                                  [](WindowKeysTest &t) {
                                                                      return t.form("loginScreen")
                                                                          ->property("codeSent")
                                                                          .toBool();
                                                                  }},
                                                      ControlCase{"TextButton", "createAccountButton", onLogin,
                                                                  [](WindowKeysTest &t) { return t.stackSettled(2); }},
                                                      ControlCase{
                                                          "Tab", "emailTab", onLogin,
                                                          [](WindowKeysTest &t) {
                                                              return t.form("loginScreen")->property("tab").toInt() ==
                                                                     1;
                                                          }},
                                                      ControlCase{
                                                          "SignupTab", "signupEmailTab", onSignup,
                                                          [](WindowKeysTest &t) {
                                                              return t.form("signupScreen")->property("tab").toInt() ==
                                                                     1;
                                                          }},
                                                      ControlCase{"BackIconButton", "backButton", onSignup,
                                                                  [](WindowKeysTest &t) { return t.stackSettled(1); }},
                                                      ControlCase{"RefreshIconButton", "refreshButton", onHome,
                                                                  [](WindowKeysTest &t) {
                                                                      return t.notifications >
                                                                             static_cast<ControlKeyTest &>(t)
                                                                                 .notificationsAtPress;
                                                                  }},
                                                      ControlCase{"LogOutIconButton", "logoutButton", onHome,
                                                                  [](WindowKeysTest &t) {
                                                                      return findNamed(t.root(),
                                                                                       QStringLiteral("loginScreen")) !=
                                                                             nullptr;
                                                                  }},
                                                      ControlCase{
                                                          "NavigationDestination", "ordersTab", onHome,
                                                          [](WindowKeysTest &t) {
                                                              return t.item("homeScreen")
                                                                         ->property("homeState")
                                                                         .value<QObject *>()
                                                                         ->property("selectedTab") == 1;
                                                          }}),
                                              ::testing::Values(KeyCase{"Space", XK_space},
                                                                KeyCase{"Return", XK_Return},
                                                                KeyCase{"KeypadEnter", XK_KP_Enter})),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---- Left and Right move along a tab bar and the navigation bar ----

TEST_F(WindowKeysTest, LeftAndRightSelectTheNeighbouringTabAndTakeTheFocusThere) {
    open();
    if (HasFatalFailure()) return;
    item("phoneTab")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keys.press(XK_Right));
    EXPECT_TRUE(hasKeyboardFocus("emailTab"));
    EXPECT_EQ(form("loginScreen")->property("tab").toInt(), 1);
    ASSERT_TRUE(keys.press(XK_Right)); // the end: no wrapping
    EXPECT_TRUE(hasKeyboardFocus("emailTab"));
    ASSERT_TRUE(keys.press(XK_Left));
    EXPECT_TRUE(hasKeyboardFocus("phoneTab"));
    EXPECT_EQ(form("loginScreen")->property("tab").toInt(), 0);
}

TEST_F(WindowKeysTest, LeftAndRightPickTheNeighbouringDestination) {
    open();
    if (HasFatalFailure()) return;
    signIn(3);
    if (HasFatalFailure()) return;
    QObject *state = item("homeScreen")->property("homeState").value<QObject *>();
    item("homeTab")->forceActiveFocus(Qt::TabFocusReason);
    const QList<QPair<unsigned long, const char *>> steps{{XK_Right, "ordersTab"},
                                                          {XK_Right, "kitchenTab"},
                                                          {XK_Right, "moreTab"},
                                                          {XK_Right, "moreTab"}, // the end: no wrapping
                                                          {XK_Left, "kitchenTab"}};
    const QList<int> selected{1, 2, 3, 3, 2};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(keys.press(steps[i].first));
        EXPECT_TRUE(hasKeyboardFocus(steps[i].second)) << "step " << i;
        EXPECT_EQ(state->property("selectedTab").toInt(), selected[i]) << "step " << i;
    }
}

// ---- The focus ring comes back with the focus ----

TEST_F(WindowKeysTest, AfterAFailedCodeRequestTheButtonKeepsItsKeyboardFocusAndRing) {
    open();
    if (HasFatalFailure()) return;
    route({{"/api/native/otp/send", ScriptedReply::json(400, R"({"error":"Enter a valid mobile number."})")}});
    form("loginScreen")->setProperty("phone", QStringLiteral("123"));
    ASSERT_TRUE(keys.press(XK_Tab)); // from the number field to "Send code"
    ASSERT_TRUE(hasKeyboardFocus("phoneButton"));
    ASSERT_TRUE(keys.press(XK_Return));
    ASSERT_TRUE(eventually([&] {
        return form("loginScreen")->property("hasError").toBool() && !form("loginScreen")->property("busy").toBool();
    }));
    EXPECT_TRUE(eventually([&] { return hasKeyboardFocus("phoneButton"); }))
        << (focused() ? focused()->metaObject()->className() : "nothing");
    // The filled button wears its ring 2 to 4 px inside its edge, white on the orange.
    EXPECT_TRUE(ringShows(item("phoneButton"), {3, 26}, {9, 26}));
}

TEST_F(WindowKeysTest, EscapeFromSignupGivesTheLinkBackItsKeyboardFocusAndRing) {
    open();
    if (HasFatalFailure()) return;
    item("createAccountButton")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keys.press(XK_Return));
    ASSERT_TRUE(eventually([&] { return stackSettled(2); }));
    ASSERT_TRUE(keys.press(XK_Escape));
    ASSERT_TRUE(eventually([&] { return stackSettled(1); }));
    EXPECT_TRUE(eventually([&] { return hasKeyboardFocus("createAccountButton"); }));
    // The text button's ring lies 1 to 3 px outside its shape, on the page.
    EXPECT_TRUE(ringShows(item("createAccountButton"), {-2, 20}, {-7, 20}));
}

// ---- A focused control is in view, ring included; the form columns show they scroll ----

struct FoldCase {
    const char *name;
    QSize window;
    bool signup = false;
};
void PrintTo(const FoldCase &c, std::ostream *os) { *os << c.name; }

class FocusInViewTest : public WindowKeysTest, public ::testing::WithParamInterface<FoldCase> {
public:
    // The control and its ring (3 px outside it) lie wholly inside the scrolling area.
    static bool inView(QQuickItem *control, QQuickItem *area) {
        const QRectF ring = control->mapRectToItem(area, QRectF(-3, -3, control->width() + 6, control->height() + 6));
        return ring.top() >= 0 && ring.bottom() <= area->height();
    }
};

TEST_P(FocusInViewTest, TabAndShiftTabKeepTheFocusedControlInViewAfterAWrongCode) {
    const FoldCase &c = GetParam();
    open(c.window);
    if (HasFatalFailure()) return;
    const char *screen = c.signup ? "signupScreen" : "loginScreen";
    const char *last = c.signup ? "signupButton" : "createAccountButton";
    if (c.signup) openSignup();
    if (HasFatalFailure()) return;
    // A code sent, then refused: the error and the notice both show.
    route({{"/api/native/otp/send", ScriptedReply::json(200, R"({"ok":true,"via":"dev","devCode":"246810"})")},
           {"/api/native/otp/verify", ScriptedReply::json(400, R"({"error":"That code has expired."})")},
           {"/api/native/otp/register", ScriptedReply::json(400, R"({"error":"That code has expired."})")}});
    form(screen)->setProperty("phone", QStringLiteral("9876543210"));
    QMetaObject::invokeMethod(form(screen), "sendPhoneCode");
    ASSERT_TRUE(eventually([&] { return form(screen)->property("codeSent").toBool(); }));
    form(screen)->setProperty("code", QStringLiteral("111111"));
    QMetaObject::invokeMethod(form(screen), c.signup ? "verifyThenRegister" : "verifyPhoneCode");
    ASSERT_TRUE(eventually([&] {
        return form(screen)->property("hasError").toBool() && form(screen)->property("hasNotice").toBool() &&
               !form(screen)->property("busy").toBool();
    }));
    QQuickItem *area = item(c.signup ? "signupScroller" : "loginScroller");
    ASSERT_NE(area, nullptr);
    // The column lays out the error and notice a frame or more after they show.
    ASSERT_TRUE(eventually([&] { return area->property("contentHeight").toReal() > area->height(); }))
        << "the window is not short enough: " << area->property("contentHeight").toReal() << " in " << area->height();
    QQuickItem *indicator = qobject_cast<QQuickItem *>(findNamed(area, QStringLiteral("scrollIndicator")));
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible()) << "no sign that the column scrolls";
    // Drawn: its thumb stands out from the page beside it.
    auto *thumb = indicator->property("contentItem").value<QQuickItem *>();
    ASSERT_NE(thumb, nullptr);
    ASSERT_GT(thumb->width(), 0);
    ASSERT_GT(thumb->height(), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage picture = view.grabWindow();
            auto at = [&](QPointF p) { return picture.pixelColor(thumb->mapToScene(p).toPoint()); };
            const QPointF centre(thumb->width() / 2, thumb->height() / 2);
            return at(centre) != at(centre - QPointF(8, 0));
        },
        5000))
        << "the scroll indicator is not drawn";

    // Forward to the last control, then back to the first field: each one in view.
    QStringList visited;
    for (int press = 0; press < 12 && !item(last)->hasActiveFocus(); ++press) {
        ASSERT_TRUE(keys.press(XK_Tab));
        ASSERT_NE(focused(), nullptr);
        visited << focused()->objectName();
        EXPECT_TRUE(inView(focused(), area)) << visited.join(QLatin1Char(' ')).toStdString();
    }
    ASSERT_TRUE(item(last)->hasActiveFocus()) << visited.join(QLatin1Char(' ')).toStdString();
    const char *first = c.signup ? "nameField" : "phoneField";
    for (int press = 0; press < 12 && !item(first)->hasActiveFocus(); ++press) {
        ASSERT_TRUE(keys.press({XK_Shift_L, XK_Tab}));
        ASSERT_NE(focused(), nullptr);
        EXPECT_TRUE(inView(focused(), area)) << focused()->objectName().toStdString();
    }
    EXPECT_TRUE(item(first)->hasActiveFocus());
}

INSTANTIATE_TEST_SUITE_P(Windows, FocusInViewTest,
                         ::testing::Values(FoldCase{"Login800x600", {800, 600}}, FoldCase{"Login420x640", {420, 640}},
                                           // A 1920 x 1080 screen at scale 2 gives the window 960 x 540.
                                           FoldCase{"Signup960x540", {960, 540}, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The home list's End, Home and page keys land exactly ----

class HomeListKeysTest : public WindowKeysTest {
public:
    void SetUp() override {
        open();
        if (HasFatalFailure()) return;
        signIn(500);
        if (HasFatalFailure()) return;
        item("homeScreen")->property("homeState").value<QObject *>()->setProperty("selectedTab", 1); // Orders
        list = item("homeList");
        ASSERT_TRUE(eventually([&] { return list->property("count").toInt() == 501; })); // heading + bills
    }
    // The bill row of `table` (T1 ... T500) as the list shows it: the delegate the list holds
    // for its index (the heading is row 0), or none while it is not laid out.
    QQuickItem *row(const QString &table) const {
        QQuickItem *shown = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, shown),
                                  Q_ARG(int, table.mid(1).toInt()));
        return shown && shown->isVisible() && shown->property("title").toString() == table ? shown : nullptr;
    }
    // Where a row lies in the list's own view.
    QRectF inList(QQuickItem *shown) const { return shown->mapRectToItem(list, shown->boundingRect()); }
    bool wholeInView(const QString &table) const {
        QQuickItem *shown = row(table);
        return shown && inList(shown).top() >= 0 && inList(shown).bottom() <= list->height();
    }
    qreal contentY() const { return list->property("contentY").toReal(); }
    // Draws two more frames, so that the rows just laid out have settled as they are shown.
    void drawTwice() {
        QSignalSpy frames(&view, &QQuickWindow::frameSwapped);
        for (int frame = 0; frame < 2; ++frame) {
            const qsizetype before = frames.count();
            view.update();
            ASSERT_TRUE(eventually([&] { return frames.count() > before; }));
        }
    }
    // The heading of the bills, when it is shown.
    QQuickItem *heading() const {
        QQuickItem *shown = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, shown), Q_ARG(int, 0));
        return shown && shown->isVisible() && shown->property("title").toString() == QStringLiteral("Open bills (500)")
                   ? shown
                   : nullptr;
    }
    // The list shows its very top: the heading, one top margin below the list's edge.
    bool atExactTop() const {
        QQuickItem *shown = heading();
        return shown && qFuzzyCompare(inList(shown).top(), list->property("topMargin").toReal());
    }
    // The list shows its very end: the last bill whole, at most its gap and the bottom margin
    // above the list's bottom edge.
    bool atExactEnd() const {
        QQuickItem *last = row(QStringLiteral("T500"));
        if (!last || !wholeInView(QStringLiteral("T500"))) return false;
        return list->height() - inList(last).bottom() <= list->property("bottomMargin").toReal() + 12;
    }

    QQuickItem *list = nullptr;
};

TEST_F(HomeListKeysTest, OneEndShowsTheLastBillsWholeAndOneHomeTheHeadingAtTheTop) {
    ASSERT_TRUE(keys.press(XK_End));
    drawTwice();
    for (const char *table : {"T498", "T499", "T500"})
        EXPECT_TRUE(wholeInView(QString::fromLatin1(table))) << table;
    EXPECT_TRUE(atExactEnd());
    ASSERT_TRUE(keys.press(XK_Home));
    drawTwice();
    EXPECT_TRUE(atExactTop());
}

// Rows are placed by estimate where none is laid out, so the list's own coordinates can
// shift when rows appear: the ends are checked by the rows shown, a page by the move.
TEST_F(HomeListKeysTest, PageDownAndPageUpMoveByAPageAndStopExactlyAtTheEnds) {
    const qreal page = list->height() - 48;
    const qreal top = contentY();
    ASSERT_TRUE(keys.press(XK_Next));
    EXPECT_DOUBLE_EQ(contentY(), top + page);
    ASSERT_TRUE(keys.press(XK_Prior));
    drawTwice();
    EXPECT_TRUE(atExactTop());
    ASSERT_TRUE(keys.press(XK_Prior)); // at the top already: stays
    drawTwice();
    EXPECT_TRUE(atExactTop());

    ASSERT_TRUE(keys.press(XK_End));
    drawTwice();
    const qreal end = contentY();
    ASSERT_TRUE(keys.press(XK_Prior));
    EXPECT_DOUBLE_EQ(contentY(), end - page);
    // From a page above the end, Page Down stops at the exact end, as End does; again: stays.
    ASSERT_TRUE(keys.press(XK_Next));
    drawTwice();
    EXPECT_TRUE(atExactEnd());
    ASSERT_TRUE(keys.press(XK_Next));
    drawTwice();
    EXPECT_TRUE(atExactEnd());
}

// ---- Over the accessibility bus, from another process: nothing unnamed takes the focus ----

// tests/a11y/focus_probe.py in a process of its own: every focus gain the bus carries.
class FocusProbe {
public:
    // Only what the application of this name reports (AT-SPI's application name), or all.
    explicit FocusProbe(const QString &application = {}) : m_application(application) {}
    bool start() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral(TAVERO_FOCUS_PROBE)};
        if (!m_application.isEmpty()) arguments << QStringLiteral("--app") << m_application;
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        return m_process.waitForStarted(10000) && QTest::qWaitFor([&] { return read(), m_ready; }, 20000);
    }
    ~FocusProbe() {
        m_process.closeWriteChannel(); // the probe ends when its input closes
        if (!m_process.waitForFinished(5000)) m_process.kill();
    }
    FocusProbe(const FocusProbe &) = delete;
    FocusProbe &operator=(const FocusProbe &) = delete;

    // Each focus gain heard so far: "role: name".
    const QStringList &heard() { return read(), m_heard; }
    void forget() { read(), m_heard.clear(); }
    // Whether the probe found the application on the desktop's list of applications.
    bool sawApplication() { return read(), m_listed; }
    bool hasHeard(const QString &name) {
        return std::any_of(heard().begin(), heard().end(),
                           [&](const QString &line) { return line.endsWith(": " + name); });
    }

private:
    void read() {
        while (m_process.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
            if (line.value(QStringLiteral("ready")).toBool())
                m_ready = true;
            else if (line.value(QStringLiteral("listed")).toBool())
                m_listed = true;
            else if (m_application.isEmpty() || line.value(QStringLiteral("app")).toString() == m_application)
                m_heard << line.value(QStringLiteral("role")).toString() + QStringLiteral(": ") +
                               line.value(QStringLiteral("name")).toString();
        }
    }

    QString m_application;
    QProcess m_process;
    bool m_ready = false;
    bool m_listed = false;
    QStringList m_heard;
};

bool probeCanRun() {
    QProcess check;
    check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    return xSession->hasBus() && check.waitForFinished(20000) && check.exitStatus() == QProcess::NormalExit &&
           check.exitCode() == 0;
}

TEST_F(WindowKeysTest, OverTheBusNothingUnnamedTakesTheFocusAndSignInLandsOnTheDesk) {
    if (!probeCanRun()) GTEST_SKIP() << "skipped: no session bus or no python3-pyatspi here";
    open();
    if (HasFatalFailure()) return;
    FocusProbe probe;
    ASSERT_TRUE(probe.start()) << "the probe did not start";
    // The application learns of a new listener on the bus in its own time: move the focus
    // between two named controls until the probe hears it.
    bool heard = false;
    for (int attempt = 0; attempt < 40 && !heard; ++attempt) {
        item(attempt % 2 ? "phoneTab" : "emailTab")->forceActiveFocus(Qt::TabFocusReason);
        heard = QTest::qWaitFor([&] { return !probe.heard().isEmpty(); }, 500);
    }
    ASSERT_TRUE(heard) << "the probe hears no focus";
    item("phoneField")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(eventually([&] { return probe.hasHeard(QStringLiteral("Mobile number")); }));
    probe.forget();

    // A refused code request, by keys.
    route({{"/api/native/otp/send", ScriptedReply::json(400, R"({"error":"Enter a valid mobile number."})")}});
    form("loginScreen")->setProperty("phone", QStringLiteral("123"));
    ASSERT_TRUE(keys.press(XK_Tab));
    ASSERT_TRUE(keys.press(XK_Return));
    ASSERT_TRUE(eventually([&] {
        return form("loginScreen")->property("hasError").toBool() && !form("loginScreen")->property("busy").toBool();
    }));
    // The signup page opened and closed by keys.
    ASSERT_TRUE(keys.press(XK_Tab));
    ASSERT_TRUE(hasKeyboardFocus("createAccountButton"));
    ASSERT_TRUE(keys.press(XK_Return));
    ASSERT_TRUE(eventually([&] { return stackSettled(2); }));
    ASSERT_TRUE(keys.press(XK_Escape));
    ASSERT_TRUE(eventually([&] { return stackSettled(1); }));
    // Then signed in: the home screen's list has the focus.
    signIn(3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return probe.hasHeard(QStringLiteral("Desk")); }))
        << probe.heard().join(" | ").toStdString();

    const QStringList expected{"push button: Send code",
                               "push button: Send code",
                               "push button: Create a restaurant account",
                               "text: Your name",
                               "push button: Create a restaurant account",
                               "list: Desk"};
    QStringList named = probe.heard();
    for (const QString &line : named)
        EXPECT_FALSE(line.endsWith(QStringLiteral(": "))) << line.toStdString();
    EXPECT_EQ(named, expected) << named.join(" | ").toStdString();
}

// The real program, started while the probe listens: its first focus is the first field.
// Under a fully loaded machine the registry's list of applications has stayed empty for the
// whole wait now and then (about one start in ten), the program's window holding the
// keyboard meanwhile; that start says nothing about the focus, and the program is started
// once more.
TEST(LaunchFocusTest, TheProgramStartsWithTheFocusOnTheNumberField) {
    if (!probeCanRun()) GTEST_SKIP() << "skipped: no session bus or no python3-pyatspi here";
    for (int start = 1; start <= 2; ++start) {
        FocusProbe probe(QStringLiteral("Tavero"));
        ASSERT_TRUE(probe.start()) << "the probe did not start";
        QTemporaryDir data; // a cache file of its own: no session, so the login screen
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(TAVERO_APP_PROGRAM), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        XKeyboard keys(xSession->display());
        // No window manager here: the window gets the keyboard as a window manager would give it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return keys.focusWindowNamed(QStringLiteral("Tavero")); }, 20000));
        const bool heard = QTest::qWaitFor([&] { return !probe.heard().isEmpty(); }, 20000);
        const bool listed = probe.sawApplication();
        app.terminate();
        if (!app.waitForFinished(10000)) app.kill();
        if (!heard && !listed && start == 1) {
            std::fprintf(stderr, "the registry never listed the program: starting it once more\n");
            continue;
        }
        ASSERT_TRUE(heard) << "no focus was heard";
        EXPECT_EQ(probe.heard().first(), QStringLiteral("text: Mobile number"))
            << probe.heard().join(" | ").toStdString();
        return;
    }
}

} // namespace
} // namespace tavero::test

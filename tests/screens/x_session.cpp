#include "x_session.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's names of event types would stand for Qt's.
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

#include <sys/prctl.h>

#include <csignal>
#include <vector>

namespace tavero::test {
namespace {

// The display and the bus end with the test program, also when it crashes.
void endWithParent(QProcess &process) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

} // namespace

XSession::XSession(const QString &display) {
    QStringList arguments = display.isEmpty() ? QStringList{QStringLiteral("-displayfd"), QStringLiteral("1")}
                                              : QStringList{display};
    // -noreset: the server resets when its last client leaves, and a client that connects
    // meanwhile fails; probes and short-lived tools come and go before the app does.
    arguments << QStringLiteral("-screen") << QStringLiteral("0") << QStringLiteral("1400x1000x24")
              << QStringLiteral("-dpi") << QStringLiteral("96") << QStringLiteral("-nolisten") << QStringLiteral("tcp")
              << QStringLiteral("-noreset");
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    endWithParent(m_xvfb);
    endWithParent(m_bus);
    m_xvfb.start(QStringLiteral("Xvfb"), arguments);
    if (!m_xvfb.waitForStarted(10000)) return;
    if (display.isEmpty()) {
        if (!m_xvfb.waitForReadyRead(10000)) return;
        m_display = QStringLiteral(":") + QString::fromLatin1(m_xvfb.readLine()).trimmed();
    } else {
        // Ready once a client can connect.
        const QByteArray name = display.toLatin1();
        const bool up = QTest::qWaitFor(
            [&] {
                Display *probe = XOpenDisplay(name.constData());
                if (probe) XCloseDisplay(probe);
                return probe != nullptr;
            },
            10000);
        if (up) m_display = display;
    }

    // A session bus of its own: the application asks it for the accessibility bus, which
    // the bus starts on demand (at-spi-bus-launcher) and ends with itself.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return;
    // What the bus starts (the accessibility bus's launcher, which starts the registry) gets
    // this display, not the one the test program was started with: the registry works with
    // the display its applications use.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_bus.setProcessEnvironment(environment);
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (m_bus.waitForStarted(10000) && m_bus.waitForReadyRead(10000))
        m_busAddress = QString::fromLatin1(m_bus.readLine()).trimmed();
    if (!m_busAddress.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toLatin1());
}

XSession::~XSession() {
    for (QProcess *process : {&m_bus, &m_xvfb}) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(5000)) process->kill();
        process->waitForFinished(5000);
    }
}

XKeyboard::XKeyboard(const QString &display) : m_x(XOpenDisplay(display.toLatin1().constData())) {
    QCoreApplication::instance()->installEventFilter(this);
}

XKeyboard::~XKeyboard() {
    if (m_x) XCloseDisplay(m_x);
}

bool XKeyboard::eventFilter(QObject *watched, QEvent *event) {
    // The window receives each key event first; the item with the focus gets it from there.
    if (event->type() == QEvent::KeyRelease && watched->isWindowType()) ++m_releases;
    return false;
}

bool XKeyboard::press(std::initializer_list<unsigned long> keysyms) {
    if (!m_x) return false;
    std::vector<unsigned int> codes;
    for (unsigned long keysym : keysyms)
        codes.push_back(XKeysymToKeycode(m_x, keysym));
    const int expected = m_releases + static_cast<int>(codes.size());
    for (unsigned int code : codes)
        XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(m_x, *code, False, CurrentTime);
    XFlush(m_x);
    return QTest::qWaitFor([&] { return m_releases >= expected; }, 10000);
}

bool XKeyboard::focusWindowNamed(const QString &title) {
    if (!m_x) return false;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) return false;
    bool focused = false;
    for (unsigned int i = 0; i < count && !focused; ++i) {
        XWindowAttributes attributes;
        char *name = nullptr;
        if (XGetWindowAttributes(m_x, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(m_x, children[i], &name) && name) {
            if (QString::fromUtf8(name) == title) {
                XSetInputFocus(m_x, children[i], RevertToParent, CurrentTime);
                focused = true;
            }
            XFree(name);
        }
    }
    if (children) XFree(children);
    XSync(m_x, False);
    return focused;
}

} // namespace tavero::test

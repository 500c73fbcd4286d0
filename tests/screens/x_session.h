#pragma once

// What the tests of the screens in a real X window need around them: a private Xvfb
// display, a private D-Bus session (whose AT-SPI bus the accessibility probe reads from
// another process), and key presses that travel through the X server (XTest), so each one
// reaches the window as a person's would: through the X keymap and Qt's xcb platform.
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

struct _XDisplay;

namespace tavero::test {

// Xvfb on the display given, or on one of its own choosing (-displayfd), and a session
// bus. Made before the application object, which then connects to them (see main).
class XSession {
public:
    // display: ":N", or empty for a display number of Xvfb's own choosing.
    explicit XSession(const QString &display);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    [[nodiscard]] bool started() const { return !m_display.isEmpty(); }
    [[nodiscard]] const QString &display() const { return m_display; }
    // Whether the private session bus runs, so that assistive technology can be reached.
    [[nodiscard]] bool hasBus() const { return !m_busAddress.isEmpty(); }

private:
    QProcess m_xvfb;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
};

// Presses and releases keys through the X server, and waits until the application has
// taken in each release (so everything the press and release set off has run).
class XKeyboard : public QObject {
public:
    explicit XKeyboard(const QString &display);
    ~XKeyboard() override;
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    [[nodiscard]] bool ok() const { return m_x != nullptr; }
    // Presses the keys of `keysyms` in order (a modifier first), releases them in reverse,
    // and returns once the application has received the last release; false if it never did.
    bool press(std::initializer_list<unsigned long> keysyms);
    bool press(unsigned long keysym) { return press({keysym}); }
    // Gives the keyboard to the mapped top-level window titled `title` (of another process),
    // as a window manager would; false while there is none.
    bool focusWindowNamed(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    _XDisplay *m_x = nullptr;
    int m_releases = 0; // key releases the application has received
};

} // namespace tavero::test

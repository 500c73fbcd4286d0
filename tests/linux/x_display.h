#pragma once

// A private Xvfb display for tests of the real tavero_app, and the few X queries they need.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavero::test {

// Xvfb on a display number of its own choosing (-displayfd), ended with the object.
class XvfbDisplay {
public:
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH of screen 0.
    explicit XvfbDisplay(const QString &screen = QStringLiteral("1400x1000x24"));
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    [[nodiscard]] bool started() const { return !m_name.isEmpty(); }
    [[nodiscard]] const QString &name() const { return m_name; } // ":N"
    // The system environment with DISPLAY, the xcb platform and XDG_DATA_HOME set.
    [[nodiscard]] QProcessEnvironment appEnvironment(const QString &dataHome) const;

private:
    QProcess m_process;
    QString m_name;
};

// One connection to the display.
class XConnection {
public:
    explicit XConnection(const QString &display);
    ~XConnection();
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    [[nodiscard]] bool ok() const;
    [[nodiscard]] xcb_connection_t *get() const { return m_connection; }
    [[nodiscard]] xcb_window_t root() const { return m_root; }

    [[nodiscard]] xcb_atom_t atom(const char *name) const;
    [[nodiscard]] std::string windowName(xcb_window_t window) const;
    // The mapped top-level windows, bottom to top.
    [[nodiscard]] std::vector<xcb_window_t> viewableTopLevels() const;
    // The mapped top-level windows with this title, bottom to top.
    [[nodiscard]] std::vector<xcb_window_t> windowsNamed(const std::string &title) const;
    [[nodiscard]] std::optional<xcb_window_t> windowNamed(const std::string &title) const;
    [[nodiscard]] xcb_window_t inputFocus() const;
    // The minimum size the window asks of a window manager (WM_NORMAL_HINTS), if it sets one.
    [[nodiscard]] std::optional<std::pair<int, int>> minimumSizeHint(xcb_window_t window) const;
    // The number of distinct pixel values `window` shows (0 when it cannot be read): a window
    // that shows one colour has drawn nothing but its background.
    [[nodiscard]] std::size_t distinctColours(xcb_window_t window) const;
    // Whether `window` or one of its descendants has the keyboard focus.
    [[nodiscard]] bool focusIsIn(xcb_window_t window) const;
    // A plain window over the whole screen, mapped on top and given the focus.
    xcb_window_t coverScreen();
    // Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
    void requestClose(xcb_window_t window) const;

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_screen_t *m_screen = nullptr;
};

} // namespace tavero::test

#pragma once

// What a user does on an X display, for the start-up probe and the type-ahead test: finds the program's window
// once it is mapped, gives it the keyboard as a window manager does, types digits with XTest
// and reads back what a field holds through the clipboard (Ctrl+A, Ctrl+C).
#include <optional>
#include <string>

// Xlib's own types, declared here so that its macros stay out of files that include Qt.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier)

namespace tavero::test {

using XWindow = unsigned long;

class XTypist {
public:
    // On the display named (":N"), or on $DISPLAY.
    explicit XTypist(const char *display = nullptr);
    ~XTypist();
    XTypist(const XTypist &) = delete;
    XTypist &operator=(const XTypist &) = delete;

    [[nodiscard]] bool ok() const { return m_display != nullptr; }
    // The first mapped top-level window other than the typist's own, if any.
    [[nodiscard]] std::optional<XWindow> mappedWindow() const;
    void focus(XWindow window) const;
    // Presses and releases the digit key (0-9).
    void typeDigit(int digit) const;
    // Presses and releases the key X names so ("Tab", "Return", "space"), with Shift when asked.
    void press(const char *keyName, bool withShift = false) const;
    // Types printable ASCII text, with Shift where the keyboard needs it ('@', capitals).
    void typeText(const std::string &text) const;
    // Ctrl+A then Ctrl+C: the focused field's whole text goes to the clipboard.
    void copyAll() const;
    // The clipboard's text, waiting at most timeoutMs for its owner's answer; empty when
    // nobody owns it.
    [[nodiscard]] std::string clipboard(int timeoutMs) const;

private:
    void tap(unsigned keysym, bool withControl, bool withShift = false) const;

    _XDisplay *m_display = nullptr;
    XWindow m_own = 0;
};

} // namespace tavero::test

/*
 * Acts on an X display as a user would, over one Xlib connection that the constructor opens and
 * the destructor closes. Keystrokes go through tap(), which fakes key events with XTest, so they
 * reach whichever window has the input focus; call focus() before typing. Reading a field back is
 * a round trip: copyAll() has the focused program take the clipboard, then clipboard() asks that
 * owner for the text and waits for its answer on the typist's own unmapped window. Check ok()
 * first, because the other methods use the connection without testing it.
 */
#include "support/x_typist.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <chrono>

namespace tavero::test {
namespace {

// A window listed by XQueryTree may be gone when it is asked about; Xlib's own handler
// would end the process for that.
int ignoreError(Display *, XErrorEvent *) { return 0; }

} // namespace

XTypist::XTypist(const char *display) : m_display(XOpenDisplay(display)) {
    if (!m_display) return;
    // Xlib keeps one error handler per process, so this also covers other connections, and it
    // stays set after the typist is gone.
    XSetErrorHandler(ignoreError);
    m_own = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
}

XTypist::~XTypist() {
    if (!m_display) return;
    XDestroyWindow(m_display, m_own);
    XCloseDisplay(m_display);
}

std::optional<XWindow> XTypist::mappedWindow() const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<XWindow> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        // A window destroyed since the listing makes XGetWindowAttributes return 0 and is passed
        // over. InputOnly windows are skipped because they show nothing.
        if (children[i] != m_own && XGetWindowAttributes(m_display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.c_class == InputOutput)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

void XTypist::focus(XWindow window) const {
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    XFlush(m_display);
}

void XTypist::tap(unsigned keysym, bool withControl, bool withShift) const {
    const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
    const KeyCode key = XKeysymToKeycode(m_display, keysym);
    // Modifiers go down before the key and come up after it in reverse order; one left down would
    // change every later keystroke.
    if (withControl) XTestFakeKeyEvent(m_display, control, True, CurrentTime);
    if (withShift) XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_display, key, True, CurrentTime);
    XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    if (withShift) XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
    if (withControl) XTestFakeKeyEvent(m_display, control, False, CurrentTime);
    XFlush(m_display);
}

// The digit keysyms are consecutive: 7 gives XK_0 + 7, which is XK_7. The remainder turns 12 into
// 2.
void XTypist::typeDigit(int digit) const { tap(XK_0 + unsigned(digit % 10), false); }

void XTypist::press(const char *keyName, bool withShift) const {
    tap(unsigned(XStringToKeysym(keyName)), false, withShift);
}

void XTypist::typeText(const std::string &text) const {
    for (const char character : text) {
        // Latin-1 keysyms are the characters' own codes.
        const auto keysym = static_cast<KeySym>(static_cast<unsigned char>(character));
        // 'a' is the first symbol of its key and goes unshifted; 'A' is on the same key, whose
        // first symbol is 'a', so it gets Shift.
        const KeyCode key = XKeysymToKeycode(m_display, keysym);
        // A character that is not its key's first symbol needs Shift ('@' on the 2 key).
        tap(unsigned(keysym), false, XkbKeycodeToKeysym(m_display, key, 0, 0) != keysym);
    }
}

void XTypist::copyAll() const {
    tap(XK_a, true);
    tap(XK_c, true);
}

std::string XTypist::clipboard(int timeoutMs) const {
    const Atom selection = XInternAtom(m_display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    const Atom property = XInternAtom(m_display, "TAVERO_PROBE_CLIPBOARD", False);
    XConvertSelection(m_display, selection, utf8, property, m_own, CurrentTime);
    XFlush(m_display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Empty Xlib's queue before sleeping: an event already read from the socket would not wake
        // poll().
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != SelectionNotify || event.xselection.requestor != m_own) continue;
            // No property means that nobody owns the clipboard or that the owner cannot supply
            // UTF-8.
            if (event.xselection.property == None) return {};
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            std::string text;
            // The length counts 32-bit units, so this reads up to 65536 * 4 = 262144 bytes.
            if (XGetWindowProperty(m_display, m_own, property, 0, 1 << 16, True, AnyPropertyType, &type, &format,
                                   &items, &after, &data) == Success &&
                data) {
                text.assign(reinterpret_cast<const char *>(data), items);
                XFree(data);
            }
            return text;
        }
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        // Sleep at most 10 ms at a time, so that the deadline is checked even when no event comes.
        poll(&fd, 1, 10);
    }
    return {};
}

} // namespace tavero::test

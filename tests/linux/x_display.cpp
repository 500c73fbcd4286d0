/*
 * Runs a private Xvfb server and looks at its windows through plain xcb requests. XvfbDisplay
 * starts the server and learns its display name, which goes both to the apps, through their
 * environment, and to XConnection. The queries send a request and wait for its reply at once; a
 * missing reply becomes an empty or zero result. Requests that have no reply are only buffered, so
 * the methods that change something must flush.
 */
#include "x_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavero::test {
namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter. It
// is not called for a null reply.
template <typename T> using Reply = std::unique_ptr<T, decltype(&free)>;

template <typename T> Reply<T> reply(T *value) { return Reply<T>(value, free); }

} // namespace

XvfbDisplay::XvfbDisplay(const QString &screen) {
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output once it is ready for clients, so there is no number to guess and no need to
    // poll.
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     // No reset when the last client leaves: one that connects meanwhile fails.
                     QStringLiteral("-noreset")});
    // The line "99\n", for example, becomes the name ":99". If nothing arrives within 10 seconds,
    // no name is set.
    if (m_process.waitForReadyRead(10000))
        m_name = QStringLiteral(":") + QString::fromLatin1(m_process.readLine()).trimmed();
}

XvfbDisplay::~XvfbDisplay() {
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
}

QProcessEnvironment XvfbDisplay::appEnvironment(const QString &dataHome) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    // Names the X11 platform outright, so that a Wayland session or another setting inherited from
    // the caller does not draw the app elsewhere.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    return environment;
}

XConnection::XConnection(const QString &display) {
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // destructor must disconnect in either case.
    m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(m_connection)) return;
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = m_screen->root;
}

XConnection::~XConnection() { xcb_disconnect(m_connection); }

bool XConnection::ok() const { return !xcb_connection_has_error(m_connection) && m_screen; }

xcb_atom_t XConnection::atom(const char *name) const {
    // The 0 is only_if_exists: an unknown name is created, not answered with none.
    auto answer = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string XConnection::windowName(xcb_window_t window) const {
    auto answer = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr));
    if (!answer) return {};
    // Property text has no terminating zero, so the length comes from the reply. The request's
    // limit of 256 counts 32-bit units, which is 1024 bytes.
    return std::string(static_cast<const char *>(xcb_get_property_value(answer.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(answer.get())));
}

// The children come in stacking order, bottom first, and the callers rely on back() being the top
// window. A window destroyed between the two requests gives no attributes and is left out.
std::vector<xcb_window_t> XConnection::viewableTopLevels() const {
    std::vector<xcb_window_t> windows;
    auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree) return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = reply(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) windows.push_back(children[i]);
    }
    return windows;
}

std::vector<xcb_window_t> XConnection::windowsNamed(const std::string &title) const {
    std::vector<xcb_window_t> named;
    for (xcb_window_t window : viewableTopLevels())
        if (windowName(window) == title) named.push_back(window);
    return named;
}

std::optional<xcb_window_t> XConnection::windowNamed(const std::string &title) const {
    const auto named = windowsNamed(title);
    if (named.empty()) return std::nullopt;
    return named.front();
}

std::optional<std::pair<int, int>> XConnection::minimumSizeHint(xcb_window_t window) const {
    // WM_NORMAL_HINTS is 18 32-bit values: flags, four obsolete ones, then the minimum width
    // and height, valid when the flags have PMinSize (1 << 4).
    auto answer = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr));
    // The highest index read below is 6, so seven values, or 28 bytes, must be there. A window
    // without the property gives a length of 0 and ends here too.
    if (!answer || xcb_get_property_value_length(answer.get()) < 7 * 4) return std::nullopt;
    const auto *hints = static_cast<const std::uint32_t *>(xcb_get_property_value(answer.get()));
    if ((hints[0] & (1U << 4)) == 0) return std::nullopt;
    return std::pair{static_cast<int>(hints[5]), static_cast<int>(hints[6])};
}

// Counts the different pixel values in the whole window, so a window filled with one colour gives
// 1. The server refuses the image of an unmapped window, which gives 0.
std::size_t XConnection::distinctColours(xcb_window_t window) const {
    auto geometry = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!geometry) return 0;
    auto image = reply(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0U),
        nullptr));
    if (!image || image->depth != 24) return 0;
    // 24-bit pixels travel in 32-bit units.
    const std::size_t count = static_cast<std::size_t>(xcb_get_image_data_length(image.get())) / 4;
    std::vector<std::uint32_t> pixels(count);
    std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
    // The top byte carries no colour at depth 24. Without the mask 0xFF102030 and 0x00102030 would
    // count as two colours.
    for (std::uint32_t &pixel : pixels)
        pixel &= 0xFFFFFFU;
    // std::unique drops only equal neighbours, so the values must be sorted first.
    std::sort(pixels.begin(), pixels.end());
    return static_cast<std::size_t>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
}

xcb_window_t XConnection::inputFocus() const {
    auto answer = reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return answer ? answer->focus : xcb_window_t{XCB_WINDOW_NONE};
}

// The keyboard may be held by a child of the window asked about, so this climbs from the focused
// window through its parents. Reaching the root, or having no focus at all, means no. The special
// focus value PointerRoot is not a window, so its tree query fails and also gives false.
bool XConnection::focusIsIn(xcb_window_t window) const {
    for (xcb_window_t at = inputFocus(); at != XCB_WINDOW_NONE && at != m_root;) {
        if (at == window) return true;
        auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, at), nullptr));
        if (!tree) return false;
        at = tree->parent;
    }
    return false;
}

xcb_window_t XConnection::coverScreen() {
    const xcb_window_t window = xcb_generate_id(m_connection);
    const uint32_t values[] = {m_screen->black_pixel};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, m_screen->width_in_pixels,
                      m_screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    xcb_map_window(m_connection, window);
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_flush(m_connection);
    // The server rejects focus on a window that is not viewable. It handles a client's requests in
    // order, so once this reply is back the map request has been dealt with.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); // round trip: mapped
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return window;
}

// Asks the window to close as a window manager would, leaving the decision to the app. With an
// empty event mask the server delivers the event to the client that created the window. Only the
// sending is done on return, so callers must wait for the effect.
void XConnection::requestClose(xcb_window_t window) const {
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = atom("WM_PROTOCOLS");
    close.data.data32[0] = atom("WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&close));
    xcb_flush(m_connection);
}

} // namespace tavero::test

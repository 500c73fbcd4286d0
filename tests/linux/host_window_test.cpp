// The real tavero_app on a private Xvfb display: its window opens with the host's own
// size, and closing it the way a window manager does (WM_DELETE_WINDOW) ends the process
// with status 0.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr), free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

std::string windowName(xcb_connection_t *connection, xcb_window_t window) {
    const auto cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(xcb_get_property_reply(connection, cookie, nullptr), free);
    if (!reply) return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// The top-level window titled "Tavero", if it is mapped yet.
std::optional<xcb_window_t> findTaveroWindow(xcb_connection_t *connection, xcb_window_t root) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), free);
    if (!tree) return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr), free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && windowName(connection, children[i]) == "Tavero")
            return children[i];
    }
    return std::nullopt;
}

TEST(HostWindowTest, OpensAtItsOwnSizeAndClosingItEndsTheProcessWithStatusZero) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "skipped: no Xvfb here";
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForReadyRead(10000)) << "Xvfb did not start";
    const QString display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine()).trimmed();

    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path()); // a cache file of its own
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(TAVERO_APP_PROGRAM), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    xcb_connection_t *connection = xcb_connect(display.toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = findTaveroWindow(connection, root)).has_value(); }, 15000))
        << "no window titled Tavero appeared";

    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, *window), nullptr), free);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 1180);
    EXPECT_EQ(geometry->height, 800);

    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = *window;
    close.type = atom(connection, "WM_PROTOCOLS");
    close.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, *window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&close));
    xcb_flush(connection);

    EXPECT_TRUE(app.waitForFinished(10000)) << "the process did not end after its window closed";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    xcb_disconnect(connection);
    if (app.state() != QProcess::NotRunning) app.kill();
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

} // namespace

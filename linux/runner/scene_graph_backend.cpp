#include "scene_graph_backend.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace tavero::linuxhost {
namespace {

bool isSet(const char *name) { return !qEnvironmentVariableIsEmpty(name); }

// Whether the X server offers `extension`; one round trip.
bool offers(xcb_connection_t *connection, std::string_view extension) {
    const xcb_query_extension_cookie_t cookie =
        xcb_query_extension(connection, static_cast<std::uint16_t>(extension.size()), extension.data());
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(connection, cookie, nullptr), &std::free);
    return reply && reply->present != 0;
}

// Whether OpenGL on this display can only be Mesa's software rasterizer.
bool openGlIsSoftware() {
    if (qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0) return true;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false; // Wayland and the rest: Qt's choice
    // Every hardware driver reaches the GPU through one of these; without them GLX renders
    // on the CPU.
    return !offers(x11->connection(), "DRI3") && !offers(x11->connection(), "DRI2");
}

} // namespace

void chooseSceneGraphBackend() {
    if (isSet("QT_QUICK_BACKEND") || isSet("QSG_RHI_BACKEND") || !openGlIsSoftware()) return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The software renderer draws a frame when the window's update request arrives, which
    // Qt's xcb windows deliver 5 ms after it is made: drawn at once instead, a typed key or a
    // spinner's turn is on screen that much sooner. Read by Qt at the first request.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

} // namespace tavero::linuxhost

/*
 * Raises a window on Wayland by handing the compositor an activation token through
 * xdg_activation_v1. The function borrows Qt's display connection and the window's surface, looks
 * the protocol up in a registry of its own, sends one activate request and removes every object it
 * made. The registry callbacks pass their result back through a Globals on the caller's stack,
 * which is filled by the time the round trip returns.
 */
#include "wayland_activation.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

#include <cstring>

namespace tavero::linuxhost {
namespace {

struct Globals {
    wl_registry *registry = nullptr;
    xdg_activation_v1 *activation = nullptr;
};

void announceGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
    auto *globals = static_cast<Globals *>(data);
    // Keeps the first match only, so a second announcement cannot overwrite and leak the bound
    // proxy.
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !globals->activation)
        globals->activation =
            static_cast<xdg_activation_v1 *>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void removeGlobal(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener{announceGlobal, removeGlobal};

} // namespace

bool activateWithWaylandToken(QWindow &window, const QByteArray &token) {
    if (token.isEmpty() || QGuiApplication::platformName() != QLatin1String("wayland")) return false;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native) return false;
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", &window));
    if (!display || !surface) return false;

    // A queue of our own, so that Qt's event thread never dispatches our registry's events
    // and the round trip below waits only for them.
    wl_event_queue *queue = wl_display_create_queue(display);
    // The registry made from this wrapper starts out on the private queue; moving it there
    // afterwards would leave a gap in which Qt's thread could dispatch its first events.
    auto *proxy = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(proxy), queue);
    Globals globals;
    globals.registry = wl_display_get_registry(proxy);
    wl_registry_add_listener(globals.registry, &registryListener, &globals);
    wl_display_roundtrip_queue(display, queue);

    const bool offered = globals.activation != nullptr;
    if (offered) {
        // The display and surface stay Qt's, so only the activation object is destroyed here.
        xdg_activation_v1_activate(globals.activation, token.constData(), surface);
        xdg_activation_v1_destroy(globals.activation);
        // Requests are only buffered until a flush, and nothing later in this function sends them.
        wl_display_flush(display);
    }
    wl_registry_destroy(globals.registry);
    wl_proxy_wrapper_destroy(proxy);
    // The queue goes last, after the proxies attached to it.
    wl_event_queue_destroy(queue);
    // True means the request was sent, not that the compositor raised the window.
    return offered;
}

} // namespace tavero::linuxhost

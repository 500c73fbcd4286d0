// Asks the Wayland compositor of WAYLAND_DISPLAY for an xdg_activation_v1 token and prints
// it, as a launcher (a dock, a run dialog) does before it starts a program.
#include "xdg-activation-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

xdg_activation_v1 *activation = nullptr;
std::string token;

// Runs inside the roundtrip in main, once for each global the compositor offers; names other than
// xdg_activation_v1 are ignored. Binding asks for version 1, the lowest there is, so a compositor
// offering a newer one still accepts it.
void announceGlobal(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        activation =
            static_cast<xdg_activation_v1 *>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}
void removeGlobal(void *, wl_registry *, uint32_t) {}
const wl_registry_listener registryListener{announceGlobal, removeGlobal};

// Copies the text, because libwayland's argument is valid only during the callback.
void tokenDone(void *, xdg_activation_token_v1 *, const char *issued) { token = issued; }
const xdg_activation_token_v1_listener tokenListener{tokenDone};

} // namespace

int main() {
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "activation_token: no Wayland display\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    // Returns once the compositor has answered the registry request, so the globals it has are
    // announced by then and a null activation means it offers none.
    wl_display_roundtrip(display);
    if (!activation) {
        std::fprintf(stderr, "activation_token: the compositor offers no xdg_activation_v1\n");
        return 1;
    }
    xdg_activation_token_v1 *request = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(request, &tokenListener, nullptr);
    xdg_activation_token_v1_commit(request);
    // A connection error ends the wait with the token still empty, which gives exit status 1.
    while (token.empty() && wl_display_dispatch(display) != -1) {
    }
    std::printf("%s\n", token.c_str());
    wl_display_disconnect(display);
    return token.empty() ? 1 : 0;
}

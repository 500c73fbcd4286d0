#pragma once

#include <QByteArray>

class QWindow;

namespace tavero::linuxhost {

// Asks a Wayland compositor to activate `window` with the activation token a launcher gave
// a later launch (its XDG_ACTIVATION_TOKEN), through the compositor's xdg_activation_v1.
// Compositors that follow the protocol (KWin, Mutter, sway) raise a window only with a
// token they issued, and Qt 6.4 offers no public way to pass one in. False when the
// platform is not Wayland, the compositor lacks the protocol, or the window has no surface.
bool activateWithWaylandToken(QWindow &window, const QByteArray &token);

} // namespace tavero::linuxhost

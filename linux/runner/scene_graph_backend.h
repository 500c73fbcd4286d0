#pragma once

namespace tavero::linuxhost {

// Chooses how Qt Quick draws the window, before the first window is made. Where the X
// server offers no direct rendering (neither DRI3 nor DRI2: Xvfb, a remote display, a
// machine without a GPU driver) or Mesa is told to render in software, OpenGL is Mesa's
// llvmpipe on the CPU: it starts slower than Qt Quick's own software renderer (its driver
// and the first frame's shaders take longer than drawing the frame does) and costs more CPU
// for every frame. There the window draws with the software renderer; everywhere else, and
// whenever the user chose a backend (QT_QUICK_BACKEND, QSG_RHI_BACKEND), Qt's choice stands.
// Call after the application object exists.
void chooseSceneGraphBackend();

} // namespace tavero::linuxhost

#pragma once

class QQuickView;

// Defined only by a program preloaded to time the app's frames (the start-up probe's swap
// shim); absent otherwise. Called on the render thread during the sync whose frame is the
// first to carry a new screen of the root's slot, with that screen's object name.
extern "C" __attribute__((weak)) void taveroScreenFrame(const char *screen);

namespace tavero {

// Announces to taveroScreenFrame, when it is defined, the frame that first shows each new
// screen of the root that `view` holds. Connects nothing when it is not defined.
void markScreenFrames(QQuickView &view);

} // namespace tavero

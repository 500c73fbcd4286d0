#pragma once

class QQuickView;

namespace tavero {

// Where Qt Quick renders in software, it draws each frame on the GUI thread, and Qt's own
// incubation controller then makes asynchronous QML objects (the home screen made out of
// sight behind the splash) in runs of two thirds of a frame, one after the other, so a frame
// waits behind them. This gives `view`'s engine a controller that makes them in one short
// slice after each frame instead, as Qt does between the frames of its OpenGL render thread,
// where its own controller is kept.
void incubateInShortSlices(QQuickView &view);

} // namespace tavero

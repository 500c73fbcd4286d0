#include "main/sliced_incubation.h"

#include <QBasicTimer>
#include <QLatin1String>
#include <QObject>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickView>
#include <QTimerEvent>

namespace tavero {
namespace {

// A quarter of a 60-Hz frame, right after a frame: the next one (the splash's spinner asks
// for one every 8 ms) is not held up by the slice, nor by most objects that overrun it.
constexpr int sliceMs = 4;
// While no frame is drawn, a slice every frame's time all the same.
constexpr int withoutFramesMs = 16;

class FrameSlicedIncubationController : public QObject, public QQmlIncubationController {
public:
    explicit FrameSlicedIncubationController(QQuickWindow &window) : QObject(&window) {
        // Queued: the slice runs once the frame has been handed to the window system.
        connect(
            &window, &QQuickWindow::afterFrameEnd, this,
            [this] {
                if (incubatingObjectCount() > 0) m_afterFrame.start(0, this);
            },
            Qt::QueuedConnection);
    }

protected:
    void incubatingObjectCountChanged(int count) override {
        if (count > 0 && !m_withoutFrames.isActive()) m_withoutFrames.start(withoutFramesMs, this);
    }
    void timerEvent(QTimerEvent *event) override {
        if (event->timerId() != m_afterFrame.timerId() && event->timerId() != m_withoutFrames.timerId())
            return QObject::timerEvent(event);
        m_afterFrame.stop();
        incubateFor(sliceMs);
        if (incubatingObjectCount() > 0)
            m_withoutFrames.start(withoutFramesMs, this);
        else
            m_withoutFrames.stop();
    }

private:
    QBasicTimer m_afterFrame;
    QBasicTimer m_withoutFrames;
};

} // namespace

void incubateInShortSlices(QQuickView &view) {
    // The backend asked for; Qt 6.4's graphicsApi() names OpenGL before the first frame even then.
    if (QQuickWindow::sceneGraphBackend() != QLatin1String("software")) return;
    view.engine()->setIncubationController(new FrameSlicedIncubationController(view));
}

} // namespace tavero

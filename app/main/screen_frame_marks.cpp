#include "main/screen_frame_marks.h"

#include <QByteArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>

namespace tavero {

void markScreenFrames(QQuickView &view) {
    if (taveroScreenFrame == nullptr) return;
    // The GUI thread waits while the render thread synchronises, so the root can be read
    // there: the screen it holds then is the one the following swap shows.
    QObject::connect(
        &view, &QQuickWindow::beforeSynchronizing, &view,
        [&view, shown = QPointer<QObject>()]() mutable {
            QQuickItem *root = view.rootObject();
            QObject *screen = root ? root->property("screen").value<QObject *>() : nullptr;
            if (!screen || screen == shown) return;
            shown = screen;
            taveroScreenFrame(screen->objectName().toUtf8().constData());
        },
        Qt::DirectConnection);
}

} // namespace tavero

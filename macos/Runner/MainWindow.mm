#include "MainWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavero::macoshost {

MainWindow::MainWindow() {
    setTitle(QStringLiteral("Tavero"));
    setMinimumSize(QSize(420, 640));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setColor(QColor(0xFF, 0xF7, 0xF0));
    QRect frame(QPoint(0, 0), QSize(1180, 800));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    setGeometry(frame);
}

} // namespace tavero::macoshost

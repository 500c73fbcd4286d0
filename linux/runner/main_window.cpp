/*
 * Builds the main Qt Quick window from a description and keeps its minimum size within the screen
 * it is on. The constructor fits the minimum once, then refits it when the window changes screen
 * or a connected screen's available area changes.
 */
#include "main_window.h"

#include "platform/application_identity.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavero::linuxhost {

WindowDescription mainWindowDescription() {
    return {QString::fromUtf8(platform::applicationIdentity().windowTitle), QSize(1180, 800), QSize(420, 640)};
}

MainWindow::MainWindow(const WindowDescription &description) : m_minimumSize(description.minimumSize) {
    setTitle(description.title);
    fitMinimumToScreen();
    connect(this, &QWindow::screenChanged, this, [this](QScreen *screen) {
        fitMinimumToScreen();
        // Screens left behind stay connected, but the slot reads the window's current screen.
        // UniqueConnection keeps a return to a known screen from adding a second call.
        if (screen)
            connect(screen, &QScreen::availableGeometryChanged, this, &MainWindow::fitMinimumToScreen,
                    Qt::UniqueConnection);
    });
    if (QScreen *current = screen())
        connect(current, &QScreen::availableGeometryChanged, this, &MainWindow::fitMinimumToScreen,
                Qt::UniqueConnection);
    setResizeMode(QQuickView::SizeRootObjectToView);
    setColor(QColor(0xFF, 0xF7, 0xF0)); // the page colour, so no white flash before the first frame

    QRect frame(QPoint(0, 0), description.size);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // An available area of 1366 by 768 cuts 1180 by 800 to 1180 by 768.
        frame.setSize(frame.size().boundedTo(available.size()));
        frame.moveCenter(available.center());
    }
    setGeometry(frame);
}

void MainWindow::fitMinimumToScreen() {
    const QScreen *current = screen();
    // m_minimumSize itself stays unclamped, so a larger screen gets the full minimum back.
    setMinimumSize(current ? m_minimumSize.boundedTo(current->availableGeometry().size()) : m_minimumSize);
}

} // namespace tavero::linuxhost

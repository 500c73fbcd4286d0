#pragma once

#include <QQuickView>
#include <QRect>
#include <QSize>
#include <QString>

namespace tavero::linuxhost {

// Where the main window opens and how small it may get: the host's own window description.
struct WindowDescription {
    QString title;
    QSize size;
    QSize minimumSize;
};

[[nodiscard]] WindowDescription mainWindowDescription();

// The main window: a Qt Quick view whose frame is the description's, centred on the
// primary screen. The view sizes its content to the window, never the window to its content.
// Its minimum size never exceeds the screen it is on (a small screen at scale 2 can offer
// less than the description's minimum), so a window manager that enforces the minimum
// keeps the window on the screen.
class MainWindow : public QQuickView {
public:
    explicit MainWindow(const WindowDescription &description = mainWindowDescription());

private:
    void fitMinimumToScreen();

    QSize m_minimumSize;
};

} // namespace tavero::linuxhost

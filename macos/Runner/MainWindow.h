#pragma once

#include <QQuickView>

namespace tavero::macoshost {

// The main window: a Qt Quick view that keeps the frame it was given (1180 × 800, centred)
// when its content arrives; the content is sized to the window, not the other way round.
class MainWindow : public QQuickView {
public:
    MainWindow();
};

} // namespace tavero::macoshost

#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// The spinning arc of an indeterminate circular progress indicator, in the Material way:
// the arc grows to three quarters of a turn and shrinks again while it rotates.
//   color:       colour of the stroke
//   strokeWidth: width of the stroke, drawn inside the item's square
//   running:     animates while true and visible
class ProgressArc : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    explicit ProgressArc(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    [[nodiscard]] bool running() const { return m_running; }
    void setRunning(bool running);

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void strokeWidthChanged();
    void runningChanged();

private:
    void updateTicking();

    QColor m_color;
    qreal m_strokeWidth = 4;
    bool m_running = true;
    QElapsedTimer m_clock;
    QTimer m_frame;
};

} // namespace tavero::screens

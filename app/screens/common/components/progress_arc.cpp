#include "screens/common/components/progress_arc.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace tavero::screens {
namespace {

constexpr qreal cycleMs = 1333;  // one grow-and-shrink of the arc
constexpr qreal turnMs = 1568.2; // one full turn of the whole indicator
constexpr qreal minSweep = 10;   // degrees
constexpr qreal maxSweep = 270;
// The arc is redrawn twice in a 60-Hz display's frame: where nothing paces the frames (Qt
// Quick's software renderer, a display without vertical sync), a new frame still comes within
// 16.7 ms of the last while the GUI thread is busy for up to 8 ms, as it is while a large desk
// is read behind the splash. Where frames follow the display, redraws within one frame merge.
constexpr int redrawMs = 8;

} // namespace

ProgressArc::ProgressArc(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    m_frame.setInterval(redrawMs);
    m_frame.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % late
    connect(&m_frame, &QTimer::timeout, this, [this] { update(); });
    connect(this, &QQuickItem::visibleChanged, this, &ProgressArc::updateTicking);
    m_clock.start();
    updateTicking();
}

void ProgressArc::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    update();
}

void ProgressArc::setStrokeWidth(qreal width) {
    if (qFuzzyCompare(width, m_strokeWidth)) return;
    m_strokeWidth = width;
    emit strokeWidthChanged();
    update();
}

void ProgressArc::setRunning(bool running) {
    if (running == m_running) return;
    m_running = running;
    emit runningChanged();
    updateTicking();
}

void ProgressArc::updateTicking() {
    if (m_running && isVisible())
        m_frame.start();
    else
        m_frame.stop();
    update();
}

void ProgressArc::paint(QPainter *painter) {
    const qreal side = std::min(width(), height());
    if (side <= m_strokeWidth) return;

    const qreal t = m_running ? qreal(m_clock.elapsed()) : cycleMs * 0.25;
    const qreal cycles = t / cycleMs;
    const qreal phase = cycles - std::floor(cycles);
    static const QEasingCurve ease(QEasingCurve::InOutCubic);
    // Grow with the tail fixed, then shrink with the head fixed; each cycle starts where
    // the last one's tail stopped.
    qreal sweep, tail;
    if (phase < 0.5) {
        sweep = minSweep + (maxSweep - minSweep) * ease.valueForProgress(phase * 2);
        tail = 0;
    } else {
        const qreal shrink = ease.valueForProgress((phase - 0.5) * 2);
        sweep = maxSweep - (maxSweep - minSweep) * shrink;
        tail = (maxSweep - minSweep) * shrink;
    }
    const qreal start = std::floor(cycles) * (maxSweep - minSweep) + tail + 360.0 * t / turnMs;

    const qreal inset = m_strokeWidth / 2;
    const QRectF ring((width() - side) / 2 + inset, (height() - side) / 2 + inset, side - m_strokeWidth,
                      side - m_strokeWidth);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    // QPainter counts angles anticlockwise from three o'clock in sixteenths of a degree;
    // the indicator turns clockwise from twelve.
    painter->drawArc(ring, int(std::lround((90 - std::fmod(start, 360)) * 16)), int(std::lround(-sweep * 16)));
}

} // namespace tavero::screens

/*
 * Paints a filled rounded box and strokes its outline over it, as a closed rectangle or, with a
 * gap, as one open path.
 */
#include "screens/common/components/outline_frame.h"

#include <QPainter>
#include <QPainterPath>

namespace tavero::screens {

OutlineFrame::OutlineFrame(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void OutlineFrame::paint(QPainter *painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    painter->fillPath(shape, m_fill);
    if (m_outlineWidth <= 0) return;

    // Drawn inside the edge: the stroke's centre line runs half a width in from it.
    const qreal half = m_outlineWidth / 2;
    // An outline 2 wide on a 100 by 40 box runs from 1 to 99 across and 1 to 39 down; a radius of
    // 8 becomes 7.
    const QRectF line = box.adjusted(half, half, -half, -half);
    const qreal r = std::max<qreal>(0, m_radius - half);
    QPainterPath outline;
    if (m_gapWidth <= 0) {
        outline.addRoundedRect(line, r, r);
    } else {
        // Start at the gap's right end and go round clockwise to its left end.
        const qreal gapEnd = std::min(line.right() - r, m_gapStart + m_gapWidth);
        // Both ends are kept off the corner arcs. With the line from 1 to 99 and r = 7, a gap 30
        // wide starting at 4 opens from 8 to 34.
        const qreal gapBegin = std::max(line.left() + r, m_gapStart);
        outline.moveTo(gapEnd, line.top());
        outline.lineTo(line.right() - r, line.top());
        // Arc angles count counter-clockwise from three o'clock, so sweeping -90 from 90 turns
        // clockwise from the top to the right side.
        outline.arcTo(QRectF(line.right() - 2 * r, line.top(), 2 * r, 2 * r), 90, -90);
        outline.lineTo(line.right(), line.bottom() - r);
        outline.arcTo(QRectF(line.right() - 2 * r, line.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
        outline.lineTo(line.left() + r, line.bottom());
        outline.arcTo(QRectF(line.left(), line.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
        outline.lineTo(line.left(), line.top() + r);
        outline.arcTo(QRectF(line.left(), line.top(), 2 * r, 2 * r), 180, -90);
        outline.lineTo(gapBegin, line.top());
    }
    QPen pen(m_outline, m_outlineWidth);
    // QPen's default square cap would reach half a width into the gap at either end.
    pen.setCapStyle(Qt::FlatCap);
    painter->strokePath(outline, pen);
}

} // namespace tavero::screens

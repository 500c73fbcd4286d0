#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// The container of a text field: a filled rounded rectangle with its outline drawn inside
// the edge, anti-aliased, and an optional gap in the top edge where a floating label sits.
//   fill, outline, outlineWidth, radius
//   gapStart, gapWidth: the opening in the top edge, from the left; gapWidth 0 for none
class OutlineFrame : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fill MEMBER m_fill WRITE setFill NOTIFY appearanceChanged)
    Q_PROPERTY(QColor outline MEMBER m_outline WRITE setOutline NOTIFY appearanceChanged)
    Q_PROPERTY(qreal outlineWidth MEMBER m_outlineWidth WRITE setOutlineWidth NOTIFY appearanceChanged)
    Q_PROPERTY(qreal radius MEMBER m_radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal gapStart MEMBER m_gapStart WRITE setGapStart NOTIFY appearanceChanged)
    Q_PROPERTY(qreal gapWidth MEMBER m_gapWidth WRITE setGapWidth NOTIFY appearanceChanged)

public:
    explicit OutlineFrame(QQuickItem *parent = nullptr);

    void setFill(const QColor &color) { assign(m_fill, color); }
    void setOutline(const QColor &color) { assign(m_outline, color); }
    void setOutlineWidth(qreal width) { assign(m_outlineWidth, width); }
    void setRadius(qreal radius) { assign(m_radius, radius); }
    void setGapStart(qreal start) { assign(m_gapStart, start); }
    void setGapWidth(qreal width) { assign(m_gapWidth, width); }

    void paint(QPainter *painter) override;

signals:
    void appearanceChanged();

private:
    template <typename T> void assign(T &field, const T &value) {
        if (field == value) return;
        field = value;
        emit appearanceChanged();
        update();
    }

    QColor m_fill = Qt::white;
    QColor m_outline = Qt::gray;
    qreal m_outlineWidth = 1;
    qreal m_radius = 0;
    qreal m_gapStart = 0;
    qreal m_gapWidth = 0;
};

} // namespace tavero::screens

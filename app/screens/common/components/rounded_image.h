#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// An image that covers its box (scaled until it fills the box, the overflow cut off) and is
// clipped to rounded corners with anti-aliased edges. Qt Quick's own clip is square and
// hard-edged, so the product mark is painted here instead.
//   source: qrc:/ or file: URL of the picture
//   radius: corner radius in logical pixels
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY sourceChanged)

public:
    explicit RoundedImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    [[nodiscard]] bool ready() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void radiusChanged();

private:
    QUrl m_source;
    QImage m_image;
    qreal m_radius = 0;
};

} // namespace tavero::screens

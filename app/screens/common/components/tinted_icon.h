#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// A one-colour icon: the picture (an SVG of the icon set) drawn at its source size in one
// colour, its shape kept by the picture's alpha. Centred in its box, scaled down to fit if
// the box is smaller. Qt Quick's own tinted icon lives in a private module.
//   source: qrc:/ or file: URL of the picture
//   sourceSize: the size the picture is drawn at, in logical pixels; also the implicit size
//   color: the icon's colour
class TintedIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceSizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TintedIcon(QQuickItem *parent = nullptr);

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] QSize sourceSize() const { return m_sourceSize; }
    void setSourceSize(const QSize &size);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void sourceSizeChanged();
    void colorChanged();

private:
    QUrl m_source;
    QSize m_sourceSize;
    QColor m_color;
};

} // namespace tavero::screens

/*
 * Paints a picture as a single-colour silhouette. The setters only store a value and schedule a
 * repaint; paint then reads the file, tints the pixels and places the result, so each repaint
 * decodes the picture again.
 */
#include "screens/common/components/tinted_icon.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQmlFile>
#include <QQuickWindow>

#include <algorithm>

namespace tavero::screens {

TintedIcon::TintedIcon(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void TintedIcon::setSource(const QUrl &source) {
    if (source == m_source) return;
    m_source = source;
    emit sourceChanged();
    update();
}

void TintedIcon::setSourceSize(const QSize &size) {
    if (size == m_sourceSize) return;
    m_sourceSize = size;
    setImplicitSize(size.width(), size.height());
    emit sourceSizeChanged();
    update();
}

void TintedIcon::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    update();
}

void TintedIcon::paint(QPainter *painter) {
    // Also keeps the divisions by the source size below from dividing by zero.
    if (m_source.isEmpty() || m_sourceSize.isEmpty() || width() <= 0 || height() <= 0) return;
    // Rasterised at the screen's pixel size, as Qt Quick's Image does for an SVG with a
    // source size; then every pixel takes the colour and keeps its alpha.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImageReader reader(QQmlFile::urlToLocalFileOrQrc(m_source));
    // A 24 by 24 source size at a ratio of 1.5 is read as 36 by 36 pixels.
    reader.setScaledSize(m_sourceSize * ratio);
    QImage icon = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A file that can't be read leaves the item blank.
    if (icon.isNull()) return;
    {
        // The inner scope ends this painter before the image is drawn below.
        QPainter tint(&icon);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(icon.rect(), m_color);
    }
    icon.setDevicePixelRatio(ratio);

    // Capped at 1, so a large box never enlarges the icon. 24 by 24 in a box of 48 by 12 gives
    // 0.5: drawn 12 by 12, at x 18 and y 0.
    const qreal scale = std::min({1.0, width() / m_sourceSize.width(), height() / m_sourceSize.height()});
    const QSizeF drawn = QSizeF(m_sourceSize) * scale;
    const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, icon);
}

} // namespace tavero::screens

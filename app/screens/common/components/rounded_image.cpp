#include "screens/common/components/rounded_image.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQmlFile>

namespace tavero::screens {
namespace {

// The picture in the format its name says. A reader allowed to guess from the contents loads
// every image format plug-in (GIF, ICO, JPEG, SVG and their libraries) to ask each, even
// for a PNG that Qt reads itself.
QImage decode(const QString &file) {
    QImageReader reader(file, QFileInfo(file).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Each picture file is decoded once per process (the splash and the login screen show the
// same mark), straight into the format the painter draws fastest. Items are made on the
// UI thread only, so the table needs no lock; it holds a few small pictures.
QImage decodedOnce(const QString &file) {
    static QHash<QString, QImage> decoded;
    auto it = decoded.constFind(file);
    if (it == decoded.constEnd())
        it = decoded.insert(file, decode(file).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return *it;
}

} // namespace

RoundedImage::RoundedImage(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void RoundedImage::setSource(const QUrl &source) {
    if (source == m_source) return;
    m_source = source;
    m_image = decodedOnce(QQmlFile::urlToLocalFileOrQrc(source));
    emit sourceChanged();
    update();
}

void RoundedImage::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RoundedImage::paint(QPainter *painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0) return;
    const qreal scale = std::max(width() / m_image.width(), height() / m_image.height());
    QTransform cover;
    cover.translate((width() - m_image.width() * scale) / 2, (height() - m_image.height() * scale) / 2);
    cover.scale(scale, scale);

    QBrush picture(m_image);
    picture.setTransform(cover);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);

    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->fillPath(shape, picture);
}

} // namespace tavero::screens

#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// Assistive technology reads an item's children in the order of QQuickItem::childItems().
// A ListView keeps its delegates in the order they were made or taken back from its pool, so
// after scrolling its rows would be read out of order, with pooled (hidden) ones among them.
// place() moves one row among its sibling rows (the siblings whose property "readingRow" is
// true): the shown rows stand in the order of their position from the top, and the hidden
// ones (not visible, or with a true property "pooled") last.
// It changes only the order of siblings, not their stacking by z or their positions.
class ReadingOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static void place(QQuickItem *row);
};

} // namespace tavero::screens

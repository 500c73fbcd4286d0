#include "screens/common/components/reading_order.h"

namespace tavero::screens {

namespace {

bool isRow(const QQuickItem *item) { return item->property("readingRow").toBool(); }

// A view's pooled delegate stays visible where it was; its "pooled" property tells.
bool isShown(const QQuickItem *item) { return item->isVisible() && !item->property("pooled").toBool(); }

} // namespace

void ReadingOrder::place(QQuickItem *row) {
    if (!row || !row->parentItem()) return;
    const QList<QQuickItem *> siblings = row->parentItem()->childItems();
    QQuickItem *lastRow = nullptr;
    for (QQuickItem *sibling : siblings) {
        if (sibling == row || !isRow(sibling)) continue;
        // The first row that must follow this one: a hidden row, or one further down.
        if (isShown(row) && (!isShown(sibling) || sibling->y() > row->y())) {
            row->stackBefore(sibling);
            return;
        }
        lastRow = sibling;
    }
    if (lastRow) row->stackAfter(lastRow);
}

} // namespace tavero::screens

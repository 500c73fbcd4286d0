#pragma once

// Small pieces shared by the screen tests, the screenshot tool and the benchmarks.

#include "support/scripted_links.h" // most users of these helpers also need a link

#include <QQuickItem>
#include <QStringList>

namespace tavero::test {

// Depth-first over the visual tree and the object tree: pages on a stack are items of the
// stack without being its QObject children.
inline QObject *findNamed(QObject *from, const QString &name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    if (auto *item = qobject_cast<QQuickItem *>(from))
        for (QQuickItem *child : item->childItems())
            if (QObject *found = findNamed(child, name)) return found;
    for (QObject *child : from->children())
        if (QObject *found = findNamed(child, name)) return found;
    return nullptr;
}

} // namespace tavero::test

#pragma once

// Small pieces shared by the screen tests, the screenshot tool and the benchmarks.

#include "support/scripted_links.h" // most users of these helpers also need a link

#include <QColor>
#include <QQuickItem>
#include <QStringList>

#include <algorithm>
#include <cmath>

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

// WCAG's contrast ratio of two opaque colours.
inline double contrast(QColor a, QColor b) {
    auto luminance = [](QColor c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace tavero::test

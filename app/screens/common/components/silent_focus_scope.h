#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// A focus scope that holds the focus without announcing itself. Qt Quick reports the focus
// of an item that has no accessible object of its own as a focus on its nearest accessible
// ancestor, which here is an unnamed container (the page stack's "layered pane", the paged
// view's "page tab list"); a screen reader would read that out. The scope takes the focus
// only for a moment: while the control that had it is disabled (a form is busy), or while
// one screen replaces another; it then hands the focus on, or gets it back, named.
class SilentFocusScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SilentFocusScope(QQuickItem *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace tavero::screens

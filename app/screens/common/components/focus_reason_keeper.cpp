#include "focus_reason_keeper.h"

#include <QCoreApplication>
#include <QFocusEvent>

namespace tavero::screens {

FocusReasonKeeper::FocusReasonKeeper(QObject *control) : QObject(control), m_control(control) {
    control->installEventFilter(this);
}

bool FocusReasonKeeper::eventFilter(QObject *watched, QEvent *event) {
    if (!m_enabled || watched != m_control) return false;
    if (event->type() == QEvent::FocusOut) {
        // Before the control takes in the event, it still holds the reason of its focus.
        m_lostReason = static_cast<Qt::FocusReason>(m_control->property("focusReason").toInt());
        return false;
    }
    if (event->type() != QEvent::FocusIn || static_cast<QFocusEvent *>(event)->reason() != Qt::OtherFocusReason ||
        m_lostReason == Qt::OtherFocusReason)
        return false;
    // The focus comes back by itself: the control takes it in with the reason it had.
    QFocusEvent kept(QEvent::FocusIn, m_lostReason);
    QCoreApplication::sendEvent(watched, &kept);
    return true;
}

} // namespace tavero::screens

#include "return_key_press.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tavero::screens {

ReturnKeyPress::ReturnKeyPress(QObject *control) : QObject(control) { control->installEventFilter(this); }

bool ReturnKeyPress::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) m_pressing = false;
    if (!m_enabled || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Keypad Enter carries the keypad modifier; any other modifier makes another shortcut.
    if (!returnKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && !m_pressing) return false;

    QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat(),
                    key->count());
    QCoreApplication::sendEvent(watched, &space);
    if (press)
        m_pressing = space.isAccepted();
    else if (!key->isAutoRepeat())
        m_pressing = false;
    // Not taken as Space (a control that ignores it): Return goes on as it came.
    return space.isAccepted();
}

} // namespace tavero::screens

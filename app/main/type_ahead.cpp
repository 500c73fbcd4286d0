/*
 * Filters the window's events from construction on and stores key presses and releases, until a
 * single replay sends them back in order.
 */
#include "main/type_ahead.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace tavero {

TypeAhead::TypeAhead(QWindow &window) : QObject(&window), m_window(window) { window.installEventFilter(this); }

TypeAhead::~TypeAhead() = default;

bool TypeAhead::eventFilter(QObject *watched, QEvent *event) {
    if (!m_holding || watched != &m_window) return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // The sender's event does not outlive its delivery, so a clone is kept.
    m_held.emplace_back(static_cast<QKeyEvent *>(event->clone()));
    return true;
}

void TypeAhead::release() {
    if (!m_holding) return;
    // Lowered before the replay, so a nested release() returns at once.
    m_holding = false;
    m_window.removeEventFilter(this);
    // Moved out first: a key may end the process or start a nested loop.
    const auto held = std::move(m_held);
    m_held.clear();
    for (const auto &key : held)
        QCoreApplication::sendEvent(&m_window, key.get());
}

} // namespace tavero

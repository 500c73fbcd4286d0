#include "silent_focus_scope.h"

namespace tavero::screens {

SilentFocusScope::SilentFocusScope(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemIsFocusScope); }

// QQuickItem's own handler only sends the accessibility focus event, of the nearest
// accessible ancestor: that is what this scope leaves out.
void SilentFocusScope::focusInEvent(QFocusEvent * /*event*/) {}

} // namespace tavero::screens

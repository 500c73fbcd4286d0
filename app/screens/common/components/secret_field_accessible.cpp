/*
 * Answers accessibility queries about a text input by reading the live item's properties on each
 * call, so nothing is cached that could go stale. The create function decides which objects get
 * this interface, and interface_cast hands out its text and action sides. All text that leaves
 * here comes from shownText, which keeps the value, the substrings and the character count in
 * agreement. Properties and methods are reached by name through the meta-object.
 */
#include "screens/common/components/secret_field_accessible.h"

#include <QQuickWindow>

namespace tavero::screens {

namespace {

// TextInput.EchoMode: Password and PasswordEchoOnEdit obscure the text.
constexpr int passwordEcho = 2;
constexpr int passwordEchoOnEdit = 3;

// An object without an echoMode property yields 0 here, which matches neither mode, so it counts
// as plain text.
bool obscures(const QObject *object) {
    const int echo = object->property("echoMode").toInt();
    return echo == passwordEcho || echo == passwordEchoOnEdit;
}

} // namespace

SecretFieldAccessible::SecretFieldAccessible(QQuickItem *field) : QAccessibleObject(field) {}

QAccessibleInterface *SecretFieldAccessible::create(const QString &, QObject *object) {
    // Asked first for the object's most derived class; Qt Quick's factory answers that for
    // any item, so the class is checked by inheritance here. The field is asked for while it
    // is being made, before its echo mode is set: every field of ours gets this interface,
    // which follows the echo mode as it is.
    auto *item = qobject_cast<QQuickItem *>(object);
    // isValid tells a missing property from an empty one: a field whose accessibleName is still
    // empty is accepted, while a text input without the property returns null and is left to the
    // next factory.
    if (!item || !object->inherits("QQuickTextInput") || !object->property("accessibleName").isValid()) return nullptr;
    // Qt's accessibility cache takes ownership of the returned interface.
    return new SecretFieldAccessible(item);
}

QWindow *SecretFieldAccessible::window() const { return field()->window(); }

QAccessibleInterface *SecretFieldAccessible::parent() const {
    // The nearest enclosing item that is accessible; the window above the root item.
    QQuickWindow *window = field()->window();
    // The content item is tested before it is queried, so the walk ends at the window's interface
    // and not at one for the root item.
    for (QQuickItem *up = field()->parentItem(); up; up = up->parentItem()) {
        if (window && up == window->contentItem()) return QAccessible::queryAccessibleInterface(window);
        if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(up)) return accessible;
    }
    // Reached when no ancestor is accessible and the walk met no window's content item.
    return nullptr;
}

QObject *SecretFieldAccessible::attached() const {
    // The attached object is a child of the item, and its class is private to Qt Quick, so it is
    // found by its exact class name. The result is null for a field that never used Accessible.
    for (QObject *child : field()->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    return nullptr;
}

QString SecretFieldAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return field()->property("accessibleName").toString();
    case QAccessible::Description:
        if (const QObject *accessible = attached()) return accessible->property("description").toString();
        return {};
    case QAccessible::Value:
        // Goes through shownText, so an obscured field gives its mask characters here.
        return shownText();
    default:
        return {};
    }
}

// Screen coordinates. The corner is rounded and the size truncated: a corner at x 10.6 becomes 11,
// a width of 120.7 becomes 120.
QRect SecretFieldAccessible::rect() const {
    const QQuickItem *item = field();
    if (!item->window() || !item->isVisible()) return {};
    const QPointF topLeft = item->window()->mapToGlobal(item->mapToScene(QPointF(0, 0)));
    return {topLeft.toPoint(), QSize(static_cast<int>(item->width()), static_cast<int>(item->height()))};
}

QAccessible::State SecretFieldAccessible::state() const {
    const QQuickItem *item = field();
    QAccessible::State state;
    state.editable = true;
    // Read afresh on each call, so a field that switches to showing its text loses the password
    // state at once.
    state.passwordEdit = obscures(item);
    state.focusable = item->activeFocusOnTab() || item->isEnabled();
    state.focused = item->hasActiveFocus();
    state.disabled = !item->isEnabled();
    state.readOnly = item->property("readOnly").toBool();
    // isVisible already covers hidden ancestors; the opacity tested is the item's own.
    state.invisible = !item->window() || !item->window()->isVisible() || !item->isVisible() ||
                      qFuzzyIsNull(item->opacity());
    return state;
}

// The casts matter: each base class sits at its own address within the object, and a void pointer
// can't be adjusted afterwards by the caller.
void *SecretFieldAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

// displayText is what the field paints, mask included; reading the text property instead would
// expose the password.
QString SecretFieldAccessible::shownText() const { return field()->property("displayText").toString(); }

void SecretFieldAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    // A text input has one selection, index 0; any other index gets the empty range set above.
    if (selectionIndex != 0) return;
    *startOffset = field()->property("selectionStart").toInt();
    *endOffset = field()->property("selectionEnd").toInt();
}

int SecretFieldAccessible::selectionCount() const {
    return field()->property("selectionStart").toInt() != field()->property("selectionEnd").toInt() ? 1 : 0;
}

// With only one selection possible, adding one replaces the current one.
void SecretFieldAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void SecretFieldAccessible::removeSelection(int) { QMetaObject::invokeMethod(field(), "deselect"); }

void SecretFieldAccessible::setSelection(int, int startOffset, int endOffset) {
    QMetaObject::invokeMethod(field(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

int SecretFieldAccessible::cursorPosition() const { return field()->property("cursorPosition").toInt(); }

void SecretFieldAccessible::setCursorPosition(int position) { field()->setProperty("cursorPosition", position); }

// The end offset is exclusive: 2 and 5 give three characters, those at 2, 3 and 4.
QString SecretFieldAccessible::text(int startOffset, int endOffset) const {
    return shownText().mid(startOffset, endOffset - startOffset);
}

int SecretFieldAccessible::characterCount() const { return static_cast<int>(shownText().size()); }

QString SecretFieldAccessible::attributes(int, int *startOffset, int *endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    // No formatting is reported, whatever the offset.
    return {};
}

QStringList SecretFieldAccessible::actionNames() const { return {setFocusAction()}; }

void SecretFieldAccessible::doAction(const QString &actionName) {
    // Other action names are ignored.
    if (actionName == setFocusAction()) field()->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace tavero::screens

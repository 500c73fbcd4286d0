#pragma once

#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>

namespace tavero::screens {

// What assistive technology gets for one of the app's text fields: its name, its
// description, and its text as shown; a field that obscures its text (echoMode Password)
// keeps its name, has the "password text" role, and shows "•••", never the secret.
//
// Qt 6.4's own accessible item cannot give both: its Accessible attached object answers an
// empty name for any item in the password-edit state, and that same state is what makes the
// role "password text"; and its text interface reads the item's "text" property, which is
// the password in the clear.
//
// The field names itself through the property "accessibleName" (Accessible.name is the one
// the attached object withholds); the description is the attached object's.
class SecretFieldAccessible : public QAccessibleObject,
                              public QAccessibleTextInterface,
                              public QAccessibleActionInterface {
public:
    explicit SecretFieldAccessible(QQuickItem *field);

    // The factory to install: it answers for text inputs that carry an "accessibleName"
    // property (TextInputField), and leaves every other object to Qt.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // Text interface: the text as the field shows it.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override;

    // Action interface: focusing it.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    [[nodiscard]] QQuickItem *field() const { return static_cast<QQuickItem *>(object()); }
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] QObject *attached() const;
};

} // namespace tavero::screens

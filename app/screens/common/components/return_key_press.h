#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// Makes Return and keypad Enter press a focused control exactly as Space does: the same
// press and release reach the control as Space, so a button is clicked once on the release,
// a tab is selected, and a held key repeats only as a held Space would. Qt Quick's
// templates press a control with Space alone. In QML, on the control:
//   ReturnKeyPress.enabled: true
class ReturnKeyPress : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavero::screens::ReturnKeyPress)
    QML_UNCREATABLE("ReturnKeyPress is an attached property")
    Q_PROPERTY(bool enabled MEMBER m_enabled NOTIFY enabledChanged)

public:
    explicit ReturnKeyPress(QObject *control);
    static ReturnKeyPress *qmlAttachedProperties(QObject *control) { return new ReturnKeyPress(control); }

signals:
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_enabled = false;
    // A press of Return or Enter went to the control as Space; only its release follows it
    // (a release whose press went elsewhere, say to a field that moved the focus here, is not).
    bool m_pressing = false;
};

} // namespace tavero::screens

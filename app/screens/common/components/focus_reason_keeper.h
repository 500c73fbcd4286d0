#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// Gives a control back the reason it had the focus for, when Qt Quick returns the focus to
// it by itself: after the control was disabled while its form was busy, or when the page
// above it closes and its focus scope takes the focus again. Qt Quick gives such focus the
// reason "other", so a control that had the focus from the keyboard would come back
// without its focus ring (visualFocus). In QML, on a control:
//   FocusReasonKeeper.enabled: true
class FocusReasonKeeper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavero::screens::FocusReasonKeeper)
    QML_UNCREATABLE("FocusReasonKeeper is an attached property")
    Q_PROPERTY(bool enabled MEMBER m_enabled NOTIFY enabledChanged)

public:
    explicit FocusReasonKeeper(QObject *control);
    static FocusReasonKeeper *qmlAttachedProperties(QObject *control) { return new FocusReasonKeeper(control); }

signals:
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *m_control;
    bool m_enabled = false;
    // The reason of the focus the control last lost; "other" when it had none to keep.
    Qt::FocusReason m_lostReason = Qt::OtherFocusReason;
};

} // namespace tavero::screens

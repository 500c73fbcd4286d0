#pragma once

#include "core/app_export.h"

#include "screens/common/form_state.h"

namespace tavero::screens {

// The sign-in screen's state and its three actions: e-mail and password, requesting a
// code for a mobile number, and signing in with that code. A successful sign-in changes
// nothing here: the session notifies and the root puts the home screen in this screen's
// place, which ends this state.
class TAVERO_APP_EXPORT LoginState : public tavero::screens::FormState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phoneActionLabel READ phoneActionLabel NOTIFY changed)

public:
    explicit LoginState(QObject *parent = nullptr);

    // The phone page's main button: "Send code" until a code was sent, then "Verify & log in".
    [[nodiscard]] QString phoneActionLabel() const;

    // Each action starts only while none runs, and reports through the state alone.
    Q_INVOKABLE void passwordLogin();
    Q_INVOKABLE void sendPhoneCode();
    Q_INVOKABLE void verifyPhoneCode();
    // The phone page's main button: sends a code, or verifies the one sent.
    Q_INVOKABLE void phoneAction();
    // Back to the code-not-sent form; the number and the error stay.
    Q_INVOKABLE void useDifferentNumber();
};

} // namespace tavero::screens

#pragma once

#include "core/app_export.h"

#include "screens/common/form_state.h"

namespace tavero::screens {

// The signup page's state and its three actions: sign up by e-mail and password, request
// a code for a mobile number, and verify that code and register with its proof. The proof
// of the first successful verification is kept and reused by every later attempt. On
// success the page closes itself (closeRequested); an action that ends after the page was
// closed drops its outcome.
class TAVERO_APP_EXPORT SignupState : public tavero::screens::FormState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY textsChanged)
    Q_PROPERTY(QString restaurant READ restaurant WRITE setRestaurant NOTIFY textsChanged)
    Q_PROPERTY(QString mainActionLabel READ mainActionLabel NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit SignupState(QObject *parent = nullptr);

    [[nodiscard]] const QString &name() const { return m_name; }
    void setName(const QString &text);
    [[nodiscard]] const QString &restaurant() const { return m_restaurant; }
    void setRestaurant(const QString &text);
    [[nodiscard]] const std::optional<QString> &proof() const { return m_proof; }
    [[nodiscard]] bool shown() const { return m_shown; }

    // "Start free" on the Email tab; "Send code", then "Verify & start" on the Phone tab.
    [[nodiscard]] QString mainActionLabel() const;

    // The main button: the action that its label names. Starts only while none runs.
    Q_INVOKABLE void mainAction();
    Q_INVOKABLE void emailSignup();
    Q_INVOKABLE void sendPhoneCode();
    Q_INVOKABLE void verifyThenRegister();
    // Closes the page, once: its back control and a successful signup both end here.
    Q_INVOKABLE void close();

signals:
    void closeRequested();

private:
    // After a wait: the page is still open.
    [[nodiscard]] bool showsOutcome() const override { return m_shown; }

    QString m_name, m_restaurant;
    std::optional<QString> m_proof;
    bool m_shown = true;
};

} // namespace tavero::screens

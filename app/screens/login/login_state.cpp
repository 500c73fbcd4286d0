/*
 * Signs a user in by password or by a code sent to a phone, taking the texts from the form and
 * leaving the exchange with the service to the session.
 */
#include "screens/login/login_state.h"

#include "session/session_controller.h"

namespace tavero::screens {

LoginState::LoginState(QObject *parent) : FormState(parent) {}

QString LoginState::phoneActionLabel() const {
    return codeSent() ? QStringLiteral("Verify & log in") : QStringLiteral("Send code");
}

void LoginState::passwordLogin() {
    if (!canStart()) return;
    // The captures copy the texts as the action starts, so later edits do not change what is sent.
    // The password stays untrimmed, since spaces can belong to it.
    runAction(Notice::Keep,
              [session = session(), email = email().trimmed(), password = password()]() -> QCoro::Task<void> {
                  co_await session->login(email, password);
              });
}

void LoginState::sendPhoneCode() {
    if (canStart()) requestCode(QStringLiteral("login"));
}

void LoginState::verifyPhoneCode() {
    if (!canStart()) return;
    runAction(Notice::Keep,
              [session = session(), code = code().trimmed(), phone = phone().trimmed()]() -> QCoro::Task<void> {
                  co_await session->verifyOtpLogin(code, phone);
              });
}

void LoginState::phoneAction() {
    if (codeSent())
        verifyPhoneCode();
    else
        sendPhoneCode();
}

void LoginState::useDifferentNumber() {
    // A code typed for the earlier number must not be sent along with the next one.
    setCode(QString());
    setCodeSent(false);
    setNotice(std::nullopt);
}

} // namespace tavero::screens

/*
 * Drives sign-in by password or by phone code. The password and verify actions check canStart()
 * and then start a coroutine, which copies the texts, calls begin, awaits the session and hands
 * the outcome to finish. The codeSent() flag decides both the phone button's label and what a
 * press does, so the two agree.
 */
#include "screens/login_state.h"

#include "session/session_controller.h"

namespace tavero::screens {

LoginState::LoginState(QObject *parent) : FormState(parent) {}

QString LoginState::phoneActionLabel() const {
    return codeSent() ? QStringLiteral("Verify & log in") : QStringLiteral("Send code");
}

void LoginState::passwordLogin() {
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle.
    if (canStart()) runPasswordLogin();
}

void LoginState::sendPhoneCode() {
    if (canStart()) requestCode(QStringLiteral("login"));
}

void LoginState::verifyPhoneCode() {
    if (canStart()) runVerifyPhoneCode();
}

void LoginState::phoneAction() {
    if (codeSent())
        verifyPhoneCode();
    else
        sendPhoneCode();
}

void LoginState::useDifferentNumber() {
    setCode(QString());
    setCodeSent(false);
    setNotice(std::nullopt);
}

// Each action reads its texts before the first wait, so edits made while it runs do not
// change what it sends; after each wait it checks that this screen still exists.

QCoro::Task<void> LoginState::runPasswordLogin() {
    QPointer<LoginState> alive(this);
    SessionController *session = this->session();
    const QString email = this->email().trimmed();
    const QString password = this->password();
    begin(Notice::Keep);
    std::exception_ptr failure;
    try {
        co_await session->login(email, password);
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen can be replaced during the wait, so the object may be gone; a null failure tells
    // finish that the login went through.
    if (alive) finish(failure);
}

QCoro::Task<void> LoginState::runVerifyPhoneCode() {
    QPointer<LoginState> alive(this);
    SessionController *session = this->session();
    const QString code = this->code().trimmed();
    const QString phone = this->phone().trimmed();
    begin(Notice::Keep);
    std::exception_ptr failure;
    try {
        co_await session->verifyOtpLogin(code, phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) finish(failure);
}

} // namespace tavero::screens

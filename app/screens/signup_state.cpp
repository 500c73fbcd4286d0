/*
 * Registers a new account from the signup form, by e-mail in one request or by phone through a
 * code and a proof. The two signups run as coroutines that copy the texts, call begin, await the
 * session, and then close the page on success and report to finish. The proof outlives a single
 * attempt, and the shown flag decides whether a late outcome still matters.
 */
#include "screens/signup_state.h"

#include "api/payloads.h"
#include "session/session_controller.h"

namespace tavero::screens {

SignupState::SignupState(QObject *parent) : FormState(parent) {}

void SignupState::setName(const QString &text) {
    if (text == m_name) return;
    m_name = text;
    emit textsChanged();
}

void SignupState::setRestaurant(const QString &text) {
    if (text == m_restaurant) return;
    m_restaurant = text;
    emit textsChanged();
}

QString SignupState::mainActionLabel() const {
    if (tab() == emailTab) return QStringLiteral("Start free");
    return codeSent() ? QStringLiteral("Verify & start") : QStringLiteral("Send code");
}

void SignupState::mainAction() {
    if (tab() == emailTab)
        emailSignup();
    else if (codeSent())
        verifyThenRegister();
    else
        sendPhoneCode();
}

void SignupState::emailSignup() {
    if (canStart()) runEmailSignup();
}

void SignupState::sendPhoneCode() {
    if (canStart()) requestCode(QStringLiteral("signup"));
}

void SignupState::verifyThenRegister() {
    if (canStart()) runVerifyThenRegister();
}

void SignupState::close() {
    // A second call, such as a signup that succeeds just after the back control was used, must not
    // request closing again.
    if (!m_shown) return;
    m_shown = false;
    emit changed();
    emit closeRequested();
}

// Each action reads its texts before the first wait, so edits made while it runs do not
// change what it sends.

QCoro::Task<void> SignupState::runEmailSignup() {
    QPointer<SignupState> alive(this);
    SessionController *session = this->session();
    const QString email = this->email().trimmed();
    const QString name = m_name.trimmed();
    const QString password = this->password();
    const QString restaurant = m_restaurant.trimmed();
    begin(Notice::Keep);
    std::exception_ptr failure;
    try {
        co_await session->signup(email, name, password, restaurant);
    } catch (...) {
        failure = std::current_exception();
    }
    // Asked before close() below, which itself clears m_shown: in the other order a successful
    // signup would look like a page closed by the user.
    if (!stillShown(alive)) co_return;
    if (!failure) close();
    finish(failure);
}

QCoro::Task<void> SignupState::runVerifyThenRegister() {
    QPointer<SignupState> alive(this);
    SessionController *session = this->session();
    const QString code = this->code().trimmed();
    const QString phone = this->phone().trimmed();
    const QString name = m_name.trimmed();
    const QString restaurant = m_restaurant.trimmed();
    begin(Notice::Keep);
    std::exception_ptr failure;
    try {
        // If the first press verifies the code but the registration throws, m_proof is already
        // set, so the second press skips this block and only registers again. If the verification
        // or proofFrom throws, m_proof stays empty and the next press sends the code again.
        if (!m_proof) {
            const Json reply = co_await session->verifyOtpSignup(code, phone);
            // Needed here as well as after the try block, because the next line writes a member of
            // a page that may be gone.
            if (!alive) co_return;
            m_proof = payloads::proofFrom(reply);
        }
        co_await session->completeOtpSignup(name, *m_proof, restaurant);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillShown(alive)) co_return;
    if (!failure) close();
    finish(failure);
}

} // namespace tavero::screens

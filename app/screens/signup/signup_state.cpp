/*
 * Registers a new account from the signup form, either by e-mail and password in one request or by
 * phone in steps: send a code, exchange it for a proof, register with that proof. The tab and the
 * codeSent() flag pick the step, in the same order for the button's label and for its action. The
 * last callback of each signup closes the page.
 */
#include "screens/signup/signup_state.h"

#include "screens/common/code_replies.h"
#include "session/session_controller.h"

namespace tavero::screens {

SignupState::SignupState(QObject *parent) : FormState(parent) {}

void SignupState::setName(const QString &text) {
    // Setting an equal text emits nothing, so a two-way binding settles instead of echoing.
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
    if (!canStart()) return;
    runAction(
        Notice::Keep,
        [session = session(), email = email().trimmed(), name = m_name.trimmed(), password = password(),
         restaurant = m_restaurant.trimmed()]() -> QCoro::Task<void> {
            co_await session->signup(email, name, password, restaurant);
        },
        [this] { close(); });
}

void SignupState::sendPhoneCode() {
    if (canStart()) requestCode(QStringLiteral("signup"));
}

// The code is checked once: a proof from an earlier press is reused, so a failed
// registration can be retried without a new code.
void SignupState::verifyThenRegister() {
    if (!canStart()) return;
    runAction(
        Notice::Keep,
        [this, alive = QPointer<SignupState>(this), session = session(), code = code().trimmed(),
         phone = phone().trimmed(), name = m_name.trimmed(),
         restaurant = m_restaurant.trimmed()]() -> QCoro::Task<void> {
            if (!m_proof) {
                const Json reply = co_await session->verifyOtpSignup(code, phone);
                // The page can be destroyed while the code is checked; without this test the next
                // line would write to a freed object.
                if (!alive) co_return;
                m_proof = proofFrom(reply);
            }
            co_await session->completeOtpSignup(name, *m_proof, restaurant);
        },
        [this] { close(); });
}

void SignupState::close() {
    if (!m_shown) return;
    // Cleared before the signals go out, so a listener that calls close() again returns at once
    // and closeRequested is not repeated.
    m_shown = false;
    emit changed();
    emit closeRequested();
}

} // namespace tavero::screens

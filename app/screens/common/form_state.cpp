/*
 * Holds a form's state and takes its actions through one cycle: begin marks it busy, the steps are
 * awaited, and finish records the outcome. Typed texts are announced by textsChanged, the session
 * by sessionChanged, and everything else by changed.
 */
#include "screens/common/form_state.h"

#include "core/failures.h"
#include "screens/common/code_replies.h"
#include "session/session_controller.h"

namespace tavero::screens {

FormState::FormState(QObject *parent) : QObject(parent) {}

void FormState::setSession(SessionController *session) {
    if (session == m_session) return;
    m_session = session;
    emit sessionChanged();
}

void FormState::setTab(int tab) {
    // A number that is no tab is ignored, and the current tab stays.
    if (tab == m_tab || (tab != phoneTab && tab != emailTab)) return;
    m_tab = tab;
    emit changed();
}

void FormState::setText(QString &field, const QString &text) {
    if (text == field) return;
    field = text;
    emit textsChanged();
}

void FormState::begin(Notice notice) {
    m_busy = true;
    m_error.reset();
    if (notice == Notice::Clear) m_notice.reset();
    emit changed();
}

void FormState::finish(const std::exception_ptr &failure) {
    // Without a failure the error stays empty, as begin left it.
    if (failure) m_error = failureText(failure, OtherFailures::AsUnreachable);
    m_busy = false;
    emit changed();
}

void FormState::codeWasSent(QString notice) {
    m_codeSent = true;
    m_notice = std::move(notice);
    emit changed();
}

void FormState::setCodeSent(bool sent) {
    if (sent == m_codeSent) return;
    m_codeSent = sent;
    emit changed();
}

void FormState::setNotice(std::optional<QString> notice) {
    m_notice = std::move(notice);
    emit changed();
}

QCoro::Task<void> FormState::runAction(Notice notice, std::function<QCoro::Task<void>()> steps,
                                       std::function<void()> succeeded) {
    // The state may be destroyed during the wait, so this must be checked before any member is
    // touched again.
    QPointer<FormState> alive(this);
    begin(notice);
    std::exception_ptr failure;
    try {
        co_await steps();
    } catch (...) {
        // Kept for finish; requestCode drops the returned task, so an exception leaving it would
        // go unnoticed.
        failure = std::current_exception();
    }
    if (!alive || !alive->showsOutcome()) co_return;
    // Runs before finish, so what it emits is seen while the form is still busy.
    if (!failure && succeeded) succeeded();
    finish(failure);
}

void FormState::requestCode(const QString &intent) {
    // Shared by both lambdas: the first fills it, the second reads it. The second runs only if the
    // first didn't throw, so the optional holds a value by then. The first doesn't capture this,
    // as it may outlive the form.
    auto reply = std::make_shared<std::optional<Json>>();
    runAction(
        Notice::Clear,
        [session = session(), intent, phone = phone().trimmed(), reply]() -> QCoro::Task<void> {
            *reply = co_await session->sendOtp(intent, phone);
        },
        [this, reply] { codeWasSent(codeSentNotice(**reply)); });
}

} // namespace tavero::screens

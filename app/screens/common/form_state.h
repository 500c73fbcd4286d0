#pragma once

#include "core/app_export.h"

#include "session/session_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace tavero::screens {

// The state that the login and signup screens share: the selected tab (0 "Phone",
// 1 "Email"), the typed texts, and the outcome of the last action (busy, code sent, error,
// notice). The QML screen binds its fields to it; the actions live in the subclasses.
// It lives as long as its screen: an action that ends after the screen is gone drops its
// outcome.
class TAVERO_APP_EXPORT FormState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(tavero::SessionController *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY textsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY textsChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY textsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY textsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY changed)
    Q_PROPERTY(QString notice READ noticeText NOTIFY changed)

public:
    static constexpr int phoneTab = 0;
    static constexpr int emailTab = 1;

    explicit FormState(QObject *parent = nullptr);

    [[nodiscard]] SessionController *session() const { return m_session; }
    void setSession(SessionController *session);
    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);

    [[nodiscard]] const QString &email() const { return m_email; }
    void setEmail(const QString &text) { setText(m_email, text); }
    [[nodiscard]] const QString &password() const { return m_password; }
    void setPassword(const QString &text) { setText(m_password, text); }
    [[nodiscard]] const QString &phone() const { return m_phone; }
    void setPhone(const QString &text) { setText(m_phone, text); }
    [[nodiscard]] const QString &code() const { return m_code; }
    void setCode(const QString &text) { setText(m_code, text); }

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool codeSent() const { return m_codeSent; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::optional<QString> &notice() const { return m_notice; }
    [[nodiscard]] bool hasError() const { return m_error.has_value(); }
    [[nodiscard]] QString errorText() const { return m_error.value_or(QString()); }
    [[nodiscard]] bool hasNotice() const { return m_notice.has_value(); }
    [[nodiscard]] QString noticeText() const { return m_notice.value_or(QString()); }

signals:
    void sessionChanged();
    void changed();
    void textsChanged();

protected:
    enum class Notice { Keep, Clear };

    // True when an action may start: a session is set and no action runs.
    [[nodiscard]] bool canStart() const { return m_session && !m_busy; }
    // The first step of every action: busy, no error, and the notice kept or cleared.
    void begin(Notice notice);
    // The last step of every action: the failure (if any) as the error, and idle again.
    void finish(const std::exception_ptr &failure);
    void codeWasSent(QString notice);
    // One action from its first step to its last: busy (the notice kept or cleared), then
    // `steps`, the action's own waits; then, if this state still exists and its screen
    // still shows its outcome, `succeeded` when nothing failed, and the failure (if any)
    // as the error. Callers read the typed texts into `steps` before calling, so edits
    // made while the action runs do not change what it sends.
    // The steps and what they captured live in this coroutine's frame, not in the state.
    QCoro::Task<void> runAction(Notice notice, std::function<QCoro::Task<void>()> steps,
                                std::function<void()> succeeded = {});
    // The code request of both screens: asks the session for a code for `intent` ("login"
    // or "signup") and shows how it was sent, or the failure.
    void requestCode(const QString &intent);
    // After a wait: whether the screen still shows this state's outcome.
    [[nodiscard]] virtual bool showsOutcome() const { return true; }
    void setCodeSent(bool sent);
    void setNotice(std::optional<QString> notice);

private:
    void setText(QString &field, const QString &text);

    QPointer<SessionController> m_session;
    int m_tab = phoneTab;
    QString m_email, m_password, m_phone, m_code;
    bool m_busy = false;
    bool m_codeSent = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
};

} // namespace tavero::screens

#pragma once

#include "core/app_export.h"

#include "screens/home/home_rows_model.h"
#include "screens/home/home_tabs.h"
#include "session/session_controller.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavero::screens {

// The state of the home screen: the selected tab, and everything the frame and the tabs
// show, rebuilt from the session whenever it notifies and whenever a tab is picked. The
// selected tab lives here, so it survives every notification for as long as the screen
// stays; a new screen starts on Home.
//
// The body's rows go into one list model that is merged, not reset, on a notification:
// a notification that changes nothing in the selected tab leaves its delegates alone.
class TAVERO_APP_EXPORT HomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavero::SessionController *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(tavero::screens::HomeRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY frameChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY frameChanged)
    Q_PROPERTY(bool online READ online NOTIFY frameChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY frameChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit HomeScreenState(QObject *parent = nullptr);
    ~HomeScreenState() override;

    [[nodiscard]] SessionController *session() const { return m_session; }
    void setSession(SessionController *session);

    [[nodiscard]] int selectedTab() const { return static_cast<int>(m_selectedTab); }
    // Picks a tab (0 Home, 1 Orders, 2 Kitchen, 3 More); other numbers are ignored.
    void setSelectedTab(int tab);

    [[nodiscard]] HomeRowsModel *rows() { return &m_rows; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const QString &userName() const { return m_userName; }
    [[nodiscard]] bool online() const { return m_online; }
    [[nodiscard]] QString statusLabel() const { return screens::statusLabel(m_online); }
    // True while a pull-to-refresh is under way.
    [[nodiscard]] bool refreshing() const { return m_pullsRunning > 0; }

    // The Refresh action: starts a sync and does not wait for it.
    Q_INVOKABLE void refresh();
    // Pull-to-refresh: starts a sync and holds `refreshing` until it is over, however it ends.
    Q_INVOKABLE void pullToRefresh();
    // The Log out action: no confirmation, no catching.
    Q_INVOKABLE void logout();

    // The present time for the sync line's age; the system clock unless a test sets one.
    void setClock(std::function<QDateTime()> clock);

    // Reads the session again and merges the result into the rows.
    void rebuild();

signals:
    void sessionChanged();
    void selectedTabChanged();
    void frameChanged();
    void refreshingChanged();

private:
    QCoro::Task<void> runPull();
    void build(bool tabChanged);
    [[nodiscard]] QDateTime now() const;

    // What the body was last built from. A notification that brings the same again (a sync
    // that found the same desk, a refresh that only went offline) builds nothing. The
    // session keeps a document it already holds when a sync brings it again, so the same
    // pointer means the same contents and nothing is compared here, on the UI thread.
    struct BodySource {
        Tab tab;
        DeskPtr dashboard;
        SessionController::JsonPtr venue;
        bool online;
        QString error;
    };
    [[nodiscard]] bool bodyUpToDate(const BodySource &source) const;
    void keepSource(BodySource source);

    QPointer<SessionController> m_session;
    Tab m_selectedTab = Tab::Home;
    HomeRowsModel m_rows;
    QString m_title = QStringLiteral("Tavero");
    QString m_userName;
    bool m_online = true;
    int m_pullsRunning = 0;
    std::function<QDateTime()> m_clock;
    std::optional<BodySource> m_bodySource;
};

} // namespace tavero::screens

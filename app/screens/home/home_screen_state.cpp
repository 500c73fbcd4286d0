#include "screens/home/home_screen_state.h"

#include "core/free_aside.h"
#include "session/session_controller.h"

namespace tavero::screens {

HomeScreenState::HomeScreenState(QObject *parent) : QObject(parent), m_rows(this) {}

HomeScreenState::~HomeScreenState() = default;

void HomeScreenState::setSession(SessionController *session) {
    if (m_session == session) return;
    if (m_session) disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session) connect(m_session, &SessionController::notified, this, &HomeScreenState::rebuild);
    emit sessionChanged();
    build(true);
}

void HomeScreenState::setSelectedTab(int tab) {
    if (tab < 0 || tab >= tabCount || tab == selectedTab()) return;
    m_selectedTab = static_cast<Tab>(tab);
    emit selectedTabChanged();
    build(true);
}

void HomeScreenState::setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

QDateTime HomeScreenState::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

void HomeScreenState::rebuild() { build(false); }

bool HomeScreenState::bodyUpToDate(const BodySource &source) const {
    // The Home tab's sync line ages with the clock, so it is always built (it is short).
    if (!m_bodySource || source.tab == Tab::Home) return false;
    const BodySource &built = *m_bodySource;
    return built.tab == source.tab && built.online == source.online && built.error == source.error &&
           built.venue == source.venue && built.dashboard == source.dashboard;
}

void HomeScreenState::build(bool tabChanged) {
    // Without a session (not yet handed over) the screen shows the emptied desk.
    static const SessionController::JsonPtr none;
    const SessionController::JsonPtr venue = m_session ? m_session->venue() : none;
    const SessionController::JsonPtr user = m_session ? m_session->user() : none;
    static const DeskDocument emptyDesk;
    const DeskPtr dashboard = m_session ? m_session->dashboard() : nullptr;
    const bool online = m_session ? m_session->online() : true;

    QString title = venueTitle(venue.get());
    QString userName = userLine(user.get());
    if (title != m_title || userName != m_userName || online != m_online) {
        m_title = std::move(title);
        m_userName = std::move(userName);
        m_online = online;
        emit frameChanged();
    }

    BodySource source{m_selectedTab, dashboard, venue, online, m_session ? m_session->errorText() : QString()};
    if (!tabChanged && bodyUpToDate(source)) {
        keepSource(std::move(source)); // hold the newest documents, not the ones they replaced
        return;
    }

    const DeskState desk{
        dashboard ? *dashboard : emptyDesk,
        venue.get(),
        online,
        m_session ? m_session->lastSyncedAt() : std::nullopt,
        now(),
    };
    std::vector<HomeRow> body = bodyRows(m_selectedTab, desk, source.error);
    if (tabChanged)
        m_rows.replace(std::move(body), dashboard);
    else
        m_rows.update(std::move(body), dashboard);
    keepSource(std::move(source));
}

void HomeScreenState::keepSource(BodySource source) {
    DeskPtr previous = m_bodySource ? std::move(m_bodySource->dashboard) : nullptr;
    m_bodySource = std::move(source);
    freeAside(std::move(previous));
}

void HomeScreenState::refresh() {
    if (!m_session) return;
    // Not awaited: the button stays as it is and the screen changes when the session notifies.
    [](QPointer<SessionController> session) -> QCoro::Task<void> {
        if (session) co_await session->refresh();
    }(m_session);
}

void HomeScreenState::pullToRefresh() {
    if (!m_session) return;
    runPull();
}

QCoro::Task<void> HomeScreenState::runPull() {
    const QPointer<HomeScreenState> self(this);
    const QPointer<SessionController> session(m_session);
    ++m_pullsRunning;
    if (m_pullsRunning == 1) emit refreshingChanged();
    try {
        co_await session->refresh();
    } catch (...) {
        // The spinner ends whichever way the sync ends; the session shows its own failures.
    }
    if (!self) co_return; // the screen went away (signed out) while the sync ran
    --m_pullsRunning;
    if (m_pullsRunning == 0) emit refreshingChanged();
}

void HomeScreenState::logout() {
    if (!m_session) return;
    [](QPointer<SessionController> session) -> QCoro::Task<void> {
        if (session) co_await session->logout();
    }(m_session);
}

} // namespace tavero::screens

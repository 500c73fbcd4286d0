/*
 * Hosts the program's root view in a real window, with a session wired to a test cache, a test
 * server and scripted network links. Constructing a stage shows the window without starting the
 * session; boot() does that and returns when start-up has ended. The remaining methods find items
 * by object name, type into them and run the event loop until the screen has caught up.
 */
#include "stage.h"
#include "support/quick_helpers.h"

#include "main/root_view.h"
#include "platform/network_links.h"
#include "support/wait_for.h"

#include <QQuickItem>
#include <QTest>

namespace tavero::screenshots {

using test::findNamed;
using test::ScriptedLinks;

Stage::Stage(QSize windowSize)
    : m_session(std::make_unique<SessionController>(SessionDependencies{
          m_cache.cache.get(), m_server.endpoint(std::chrono::seconds(60)), std::make_shared<ScriptedLinks>(), {}})) {
    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    m_view.resize(windowSize);
    showRoot(m_view, *m_session);
    m_view.show();
    if (!QTest::qWaitForWindowExposed(&m_view)) qWarning("screenshots: the stage's window was never exposed");
}

Stage::~Stage() = default;

void Stage::boot() { test::waitFor(m_session->boot()); }

void Stage::route(QList<QPair<QByteArray, test::ScriptedReply>> routes) {
    // These defaults answer the profile and dashboard requests, so a scene lists just the replies
    // it is about.
    routes.append({"/api/native/me",
                   test::ScriptedReply::json(200, R"({"user":{"name":"Ananya"},"venue":{"name":"Saffron Table"}})")});
    routes.append({"/api/native/dashboard", test::ScriptedReply::json(200, R"({"stats":{}})")});
    m_server.route(routes);
}

QQuickItem *Stage::item(const QString &objectName) const {
    // The cast also gives null for an object that is not an item. Either way the program ends
    // here, so callers use the result without a check.
    auto *found = qobject_cast<QQuickItem *>(findNamed(m_view.rootObject(), objectName));
    if (!found) qFatal("no item named %s", qPrintable(objectName));
    return found;
}

QQuickItem *Stage::awaitItem(const QString &objectName) {
    // The wait's result can be ignored: after a timeout item() finds nothing and stops with the
    // missing name.
    waitUntil([&] { return findNamed(m_view.rootObject(), objectName) != nullptr; });
    return item(objectName);
}

QObject *Stage::form(const QString &screenName) const { return item(screenName)->property("form").value<QObject *>(); }

void Stage::type(const QString &fieldName, const QString &text) {
    QQuickItem *field = item(fieldName);
    field->forceActiveFocus();
    // Key clicks go to the window, which hands them to the item with active focus; typing sooner
    // could lose the first characters.
    waitUntil([field] { return field->hasActiveFocus(); });
    for (const QChar c : text)
        QTest::keyClick(&m_view, c.toLatin1());
}

void Stage::clearFocus() {
    m_view.rootObject()->forceActiveFocus();
    settle(250);
}

bool Stage::waitUntil(const std::function<bool()> &done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

void Stage::settle(int ms) { QTest::qWait(ms); }

} // namespace tavero::screenshots

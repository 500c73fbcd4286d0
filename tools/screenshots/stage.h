#pragma once

#include "session/session_controller.h"
#include "support/temp_cache.h"
#include "support/test_https_server.h"

#include <QQuickView>
#include <QString>

#include <functional>
#include <memory>

class QQuickItem;

namespace tavero::screenshots {

// A fresh application for one picture: an empty cache file, a scripted HTTPS server on
// loopback, one session and the root in a window. Scenes script the server, restore the
// session and drive the screens through their states as a person would.
class Stage {
public:
    explicit Stage(QSize windowSize);
    ~Stage();

    test::TestHttpsServer &server() { return m_server; }
    SessionController &session() { return *m_session; }
    QQuickView &view() { return m_view; }
    test::TempCache &cache() { return m_cache; }

    // Restores the session from the cache, as start-up does.
    void boot();
    // Answers the refresh that follows a sign-in, plus the given routes.
    void route(QList<QPair<QByteArray, test::ScriptedReply>> routes);

    // The item of the root with this objectName (pages on the stack included).
    [[nodiscard]] QQuickItem *item(const QString &objectName) const;
    // Waits until the root has an item with this objectName (a screen made asynchronously).
    QQuickItem *awaitItem(const QString &objectName);
    // The state object ("form") of the screen with this objectName.
    [[nodiscard]] QObject *form(const QString &screenName) const;
    // Focuses a field and types into it, key by key.
    void type(const QString &fieldName, const QString &text);
    // Takes the keyboard focus away from every field.
    void clearFocus();
    // Runs the event loop until `done` holds, at most `timeoutMs`.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);
    // Lets animations and transitions finish.
    void settle(int ms = 600);

private:
    test::TempCache m_cache;
    test::TestHttpsServer m_server;
    std::unique_ptr<SessionController> m_session;
    QQuickView m_view;
};

} // namespace tavero::screenshots

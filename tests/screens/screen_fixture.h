#pragma once

#include "platform/network_links.h"
#include "session/session_controller.h"
#include "support/quick_helpers.h"
#include "support/temp_cache.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace tavero::test {

inline const QByteArray signedInReply = R"({"token":"tok-new","user":{"name":"Ananya"},"venue":{"name":"Saffron"}})";
inline const QByteArray shortMeReply = R"({"user":{"name":"Ananya"},"venue":{"name":"Saffron"}})";
inline const QByteArray emptyDashboardReply = R"({"stats":{"salesTodayLabel":"₹0","orders":[],"kitchen":[]}})";

// A signed-out session, restored from an empty cache file, over a scripted HTTPS server on
// loopback. Requests time out after two seconds, so a hanging reply is a quick
// NetworkException.
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() {
        session = std::make_unique<SessionController>(SessionDependencies{
            temp.cache.get(), server.endpoint(std::chrono::seconds(2)), std::make_shared<ScriptedLinks>(), {}});
        test::waitFor(session->boot());
    }

    // Answers the sign-in flows' follow-up refresh, plus the given routes.
    void route(QList<QPair<QByteArray, ScriptedReply>> routes) {
        routes.append({"/api/native/me", ScriptedReply::json(200, shortMeReply)});
        routes.append({"/api/native/dashboard", ScriptedReply::json(200, emptyDashboardReply)});
        server.route(routes);
    }

    // The JSON body of the only request to `path`.
    Json bodyOf(const QByteArray &path) const {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &request : server.requests())
            if (request.path == path) {
                EXPECT_EQ(found, nullptr) << "more than one request to " << path.toStdString();
                found = &request;
            }
        if (!found) {
            ADD_FAILURE() << "no request to " << path.toStdString();
            return Json::object();
        }
        return Json::parse(found->body.toStdString());
    }

    TestHttpsServer server;
    TempCache temp;
    std::unique_ptr<SessionController> session;
};

// A failure a screen action can meet, and the error it must then show.
struct FailureCase {
    const char *name;
    ScriptedReply reply;
    QString error;
};

// One action of a form's state, and the request it makes.
template <typename State> struct FormActionCase {
    const char *name;
    QByteArray path;
    void (State::*action)();
};

// Names a (FormActionCase, FailureCase) combination "action_failure".
inline constexpr auto actionFailureName = [](const auto &info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
};

// Runs the event loop until `done` holds (at most ten seconds); false if it never did.
template <typename Predicate> [[nodiscard]] bool eventually(Predicate done) { return QTest::qWaitFor(done, 10000); }

// Draws one more frame of `window` and returns once it is on screen: what is due before a
// frame (a rebuild the session's notification marked, the list's layout) has run by then.
[[nodiscard]] inline bool nextFrame(QQuickWindow &window) {
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    return swapped.wait(10000);
}

} // namespace tavero::test

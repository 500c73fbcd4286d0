// The start-up, login and signup screens in each state worth looking at.
#include "scene.h"
#include "stage.h"

#include "core/failures.h"
#include "main/root_view.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <QFile>

#include <QMetaObject>
#include <QQuickItem>

namespace tavero::screenshots {
namespace {

using test::ScriptedReply;

// The tab belongs to the screen's form object, not to the screen item. Settling lets the new tab's
// fields appear before a scene types into them.
void setTab(Stage &stage, const char *screen, int tab) {
    stage.form(QString::fromLatin1(screen))->setProperty("tab", tab);
    stage.settle();
}

// Polls the form's busy flag through the event loop, which also lets the reply arrive. Returns
// false if the form is still busy when the wait times out.
bool idle(Stage &stage, const char *screen) {
    return stage.waitUntil([&] { return !stage.form(QString::fromLatin1(screen))->property("busy").toBool(); });
}

// Signup is reached from the login screen, so the session has to boot first. Here openSignup is
// called on the screen item, whereas the scenes call their actions on its form.
void openSignup(Stage &stage) {
    stage.boot();
    QMetaObject::invokeMethod(stage.item(QStringLiteral("loginScreen")), "openSignup");
    stage.settle();
}

// Constructing this object adds the scenes to allScenes() in the order written here. Each scene
// gets a fresh stage that has not booted; "splash" has no steps, so it shows the stage just as it
// was constructed.
const AddScenes shellScenes{{
    {QStringLiteral("splash"), [](Stage &) {}},

    {QStringLiteral("login-phone"), [](Stage &stage) { stage.boot(); }},

    {QStringLiteral("login-phone-typing"),
     [](Stage &stage) {
         stage.boot();
         // Typing is the last step, so the field keeps the focus in the picture.
         stage.type(QStringLiteral("phoneField"), QStringLiteral("98765 43210"));
     }},

    {QStringLiteral("login-code-sent"),
     [](Stage &stage) {
         stage.boot();
         // The reply has to be in place before sendPhoneCode makes its request.
         stage.route({{"/api/native/otp/send", ScriptedReply::json(200, R"({"via":"whatsapp"})")}});
         stage.type(QStringLiteral("phoneField"), QStringLiteral("9876543210"));
         QMetaObject::invokeMethod(stage.form(QStringLiteral("loginScreen")), "sendPhoneCode");
         // Wait for the reply to be handled before typing into the code field.
         idle(stage, "loginScreen");
         stage.type(QStringLiteral("loginCodeField"), QStringLiteral("4829"));
     }},

    {QStringLiteral("login-busy"),
     [](Stage &stage) {
         stage.boot();
         stage.route({{"/api/native/otp/send", ScriptedReply{{}, true, false}}}); // never answers
         stage.type(QStringLiteral("phoneField"), QStringLiteral("9876543210"));
         // Take the focus off the phone field before sending, so that the picture shows the busy
         // state without an active field.
         stage.clearFocus();
         QMetaObject::invokeMethod(stage.form(QStringLiteral("loginScreen")), "sendPhoneCode");
         // A fixed wait, because with no reply coming idle() would only run into its timeout.
         stage.settle(450);
     }},

    {QStringLiteral("login-email-error"),
     [](Stage &stage) {
         stage.boot();
         stage.route({{"/api/native/login", ScriptedReply::json(401, R"({"error":"Wrong email or password."})")}});
         // The email and password fields are on the second tab, so switch before typing into them.
         setTab(stage, "loginScreen", 1);
         stage.type(QStringLiteral("emailField"), QStringLiteral("owner@saffron.in"));
         stage.type(QStringLiteral("passwordField"), QStringLiteral("not-my-password"));
         QMetaObject::invokeMethod(stage.form(QStringLiteral("loginScreen")), "passwordLogin");
         // The picture should show the refusal's message, not the request still under way.
         idle(stage, "loginScreen");
     }},

    {QStringLiteral("signup-phone"),
     [](Stage &stage) {
         openSignup(stage);
         stage.type(QStringLiteral("nameField"), QStringLiteral("Ananya Rao"));
         stage.type(QStringLiteral("restaurantField"), QStringLiteral("Saffron Table"));
         stage.type(QStringLiteral("signupPhoneField"), QStringLiteral(""));
     }},

    {QStringLiteral("signup-phone-code-sent"),
     [](Stage &stage) {
         openSignup(stage);
         stage.route({{"/api/native/otp/send", ScriptedReply::json(200, R"({"via":"dev","devCode":"482913"})")}});
         stage.type(QStringLiteral("nameField"), QStringLiteral("Ananya Rao"));
         stage.type(QStringLiteral("restaurantField"), QStringLiteral("Saffron Table"));
         stage.type(QStringLiteral("signupPhoneField"), QStringLiteral("9876543210"));
         // On the phone tab the form's main action asks for a code, which is why the send route is
         // set above.
         QMetaObject::invokeMethod(stage.form(QStringLiteral("signupScreen")), "mainAction");
         idle(stage, "signupScreen");
         stage.clearFocus();
     }},

    {QStringLiteral("signup-email"),
     [](Stage &stage) {
         openSignup(stage);
         setTab(stage, "signupScreen", 1);
         stage.type(QStringLiteral("nameField"), QStringLiteral("Ananya Rao"));
         stage.type(QStringLiteral("restaurantField"), QStringLiteral("Saffron Table"));
         stage.type(QStringLiteral("signupEmailField"), QStringLiteral("owner@saffron.in"));
         stage.type(QStringLiteral("signupPasswordField"), QStringLiteral("saffron-2026"));
     }},

    // A cache file that is not a database: the same failure screen start-up shows.
    {QStringLiteral("startup-failure"),
     [](Stage &stage) {
         // WriteOnly truncates the file, so this text is its whole content. It must be written
         // before boot(), which is expected to fail on it.
         QFile file(stage.cache().path());
         file.open(QIODevice::WriteOnly);
         file.write("not a database");
         file.close();
         try {
             // waitFor rethrows the task's failure here, which brings it to the handler below.
             test::waitFor(stage.session().boot());
         } catch (...) {
             // std::current_exception() holds the failure only while the handler runs, so its text
             // is made here.
             showStartupFailure(stage.view(), failureText(std::current_exception(), OtherFailures::Described),
                                stage.cache().path());
         }
     }},
}};

} // namespace
} // namespace tavero::screenshots

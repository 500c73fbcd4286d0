// The login screen's state against a real session and a scripted HTTPS server.
#include "screens/login/login_state.h"

#include "core/failures.h"
#include "screen_fixture.h"

#include <QSignalSpy>

namespace tavero::test {
namespace {

using screens::LoginState;

// Drives LoginState directly, without QML, while the session and the scripted server behind it are
// real. A test scripts a reply, sets the texts, starts an action and waits for busy to fall before
// it reads the outcome. sendCode() is the common way to the code form, which the verification
// tests need first.
class LoginStateTest : public ScreenTest {
protected:
    // The member initialiser of state runs before this body, so the object exists here. It gets
    // its session before a test can start an action.
    LoginStateTest() { state->setSession(session.get()); }

    // Starts an action and waits until it is idle again.
    void run(void (LoginState::*action)()) {
        (state.get()->*action)();
        // An action has to be busy as soon as it returns, before events are processed. Without
        // this check an action that never started would pass the wait below at once.
        ASSERT_TRUE(state->busy()) << "the action did not start";
        ASSERT_TRUE(eventually([&] { return !state->busy(); }));
    }
    // Leaves the state with a sent code and, by default, the WhatsApp notice, which several tests
    // then expect to survive or to vanish.
    void sendCode(const QByteArray &reply = R"({"via":"whatsapp"})") {
        route({{"/api/native/otp/send", ScriptedReply::json(200, reply)}});
        run(&LoginState::sendPhoneCode);
        ASSERT_TRUE(state->codeSent());
    }

    // Held by pointer so that a test can destroy the state while its request is still running.
    std::unique_ptr<LoginState> state = std::make_unique<LoginState>();
};

TEST_F(LoginStateTest, StartsOnThePhoneTabWithNothingTypedOrShown) {
    EXPECT_EQ(state->tab(), LoginState::phoneTab);
    EXPECT_FALSE(state->busy());
    EXPECT_FALSE(state->codeSent());
    EXPECT_FALSE(state->error());
    EXPECT_FALSE(state->notice());
    EXPECT_EQ(state->phoneActionLabel(), "Send code");
}

TEST_F(LoginStateTest, PasswordLoginSendsTheTrimmedEmailAndThePasswordAsTypedAndSignsIn) {
    route({{"/api/native/login", ScriptedReply::json(200, signedInReply)}});
    state->setEmail(QStringLiteral("  owner@saffron.in \t"));
    // The spaces around the password are typed on purpose. They may belong to it, so they must
    // reach the server, unlike those around the email.
    state->setPassword(QStringLiteral(" secret pass "));
    run(&LoginState::passwordLogin);

    const Json body = bodyOf("/api/native/login");
    EXPECT_EQ(body["email"], "owner@saffron.in");
    EXPECT_EQ(body["password"], " secret pass ");
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_FALSE(state->error());
}

TEST_F(LoginStateTest, TextsAreReadWhenTheActionStarts) {
    route({{"/api/native/login", ScriptedReply::json(200, signedInReply)}});
    state->setEmail(QStringLiteral("first@saffron.in"));
    state->passwordLogin();
    // No events were processed since the login started, so a request that read its texts later
    // would send this second address.
    state->setEmail(QStringLiteral("second@saffron.in"));
    ASSERT_TRUE(eventually([&] { return !state->busy(); }));
    EXPECT_EQ(bodyOf("/api/native/login")["email"], "first@saffron.in");
}

TEST_F(LoginStateTest, SendPhoneCodeAsksForALoginCodeForTheTrimmedNumber) {
    state->setPhone(QStringLiteral(" 98765 43210 "));
    sendCode();
    const Json body = bodyOf("/api/native/otp/send");
    EXPECT_EQ(body["intent"], "login");
    EXPECT_EQ(body["phone"], "98765 43210"); // inner spaces stay; "+91 " is never sent
    // The label follows codeSent: "Send code" before, "Verify & log in" after.
    EXPECT_EQ(state->phoneActionLabel(), "Verify & log in");
}

struct NoticeCase {
    // The body of the server's reply as raw JSON, so that a case can leave a field out or give it
    // another type.
    const char *reply;
    const char *notice;
};

class LoginNoticeTest : public LoginStateTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(LoginNoticeTest, TheNoticeSaysHowTheCodeWasSent) {
    sendCode(GetParam().reply);
    EXPECT_EQ(state->notice(), QString::fromUtf8(GetParam().notice));
}

// The comparison is case-sensitive: "WhatsApp" is not "whatsapp" and gives the SMS text, as does a
// missing via. The development code may come as a string or as a number, and a null one gives a
// notice without a code.
INSTANTIATE_TEST_SUITE_P(Via, LoginNoticeTest,
                         ::testing::Values(NoticeCase{R"({})", "Code sent by SMS."},
                                           NoticeCase{R"({"via":"whatsapp"})", "Code sent on WhatsApp."},
                                           NoticeCase{R"({"via":"WhatsApp"})", "Code sent by SMS."},
                                           NoticeCase{R"({"via":"dev","devCode":"482913"})", "Dev code: 482913"},
                                           NoticeCase{R"({"via":"test","devCode":482913})", "Dev code: 482913"},
                                           NoticeCase{R"({"via":"dev","devCode":null})", "Code ready for testing."}));

TEST_F(LoginStateTest, VerifyingSendsTheTrimmedCodeAndNumberAndKeepsTheNotice) {
    state->setPhone(QStringLiteral("9876543210 "));
    sendCode();
    route({{"/api/native/otp/verify", ScriptedReply::json(200, signedInReply)}});
    state->setCode(QStringLiteral(" 123456 "));
    // The combined action is used instead of verifyPhoneCode: once a code is sent it has to
    // verify, and the request recorded for the verify path proves that it did.
    run(&LoginState::phoneAction);

    const Json body = bodyOf("/api/native/otp/verify");
    EXPECT_EQ(body["code"], "123456");
    EXPECT_EQ(body["intent"], "login");
    EXPECT_EQ(body["phone"], "9876543210");
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(state->notice(), "Code sent on WhatsApp.");
}

TEST_F(LoginStateTest, AFailedVerificationKeepsTheCodeFormItsTextAndTheNotice) {
    sendCode();
    // A reply with status 200 that does not carry a sign-in still counts as a failure, with a
    // message of the app's own because the server gave none.
    route({{"/api/native/otp/verify", ScriptedReply::json(200, R"({"ok":true})")}});
    state->setCode(QStringLiteral("111111"));
    run(&LoginState::verifyPhoneCode);

    EXPECT_EQ(state->error(), "Could not sign in with that code.");
    EXPECT_TRUE(state->codeSent());
    EXPECT_EQ(state->code(), "111111");
    EXPECT_EQ(state->notice(), "Code sent on WhatsApp.");
}

TEST_F(LoginStateTest, AFailedCodeRequestShowsTheErrorAndLeavesNoNoticeNorCodeForm) {
    route({{"/api/native/otp/send", ScriptedReply::json(429, R"({"error":"Too many codes."})")}});
    run(&LoginState::sendPhoneCode);
    EXPECT_FALSE(state->codeSent());
    EXPECT_EQ(state->error(), "Too many codes.");

    // A request that starts clears the notice of the last one, and a failed one sets none.
    sendCode();
    route({{"/api/native/otp/send", ScriptedReply::json(429, R"({"error":"Too many codes."})")}});
    run(&LoginState::sendPhoneCode);
    EXPECT_FALSE(state->notice());
}

TEST_F(LoginStateTest, UsingADifferentNumberClearsTheCodeAndNoticeButKeepsNumberAndError) {
    state->setPhone(QStringLiteral("9876543210"));
    sendCode();
    route({{"/api/native/otp/verify", ScriptedReply::json(401, R"({"error":"Wrong code."})")}});
    state->setCode(QStringLiteral("000000"));
    run(&LoginState::verifyPhoneCode);

    // This makes no request, so run() would fail on its busy check; the effects are there when the
    // call returns.
    state->useDifferentNumber();
    EXPECT_FALSE(state->codeSent());
    EXPECT_EQ(state->code(), "");
    EXPECT_FALSE(state->notice());
    EXPECT_EQ(state->phone(), "9876543210");
    // The error of the failed verification outlives the change back to the number form, while the
    // notice goes with the code it spoke of.
    EXPECT_EQ(state->error(), "Wrong code.");
    EXPECT_EQ(state->phoneActionLabel(), "Send code");
}

TEST_F(LoginStateTest, ANoticeStaysWhileTheEmailPageIsUsed) {
    sendCode();
    // Neither the change of tab nor a failed password login touches the notice. Only the error is
    // replaced.
    state->setTab(LoginState::emailTab);
    route({{"/api/native/login", ScriptedReply::json(401, R"({"error":"Wrong password."})")}});
    run(&LoginState::passwordLogin);
    EXPECT_EQ(state->notice(), "Code sent on WhatsApp.");
    EXPECT_EQ(state->error(), "Wrong password.");
}

TEST_F(LoginStateTest, NoActionStartsWhileOneRuns) {
    route({{"/api/native/login", ScriptedReply::json(200, signedInReply)}});
    state->passwordLogin();
    // The first call is already busy, so this one and the next are ignored; the request counts
    // below show it.
    state->passwordLogin();
    state->sendPhoneCode();
    ASSERT_TRUE(eventually([&] { return !state->busy(); }));
    EXPECT_EQ(server.requestCount("/api/native/login"), 1);
    EXPECT_EQ(server.requestCount("/api/native/otp/send"), 0);
}

TEST_F(LoginStateTest, AnOutcomeAfterTheScreenIsGoneIsDropped) {
    route({{"/api/native/login", ScriptedReply::json(200, signedInReply)},
           {"/api/native/otp/send", ScriptedReply::json(500, R"({"error":"Down."})")}});
    // Created before the login starts, because the wait below counts the notifications from the
    // first one on.
    QSignalSpy notifications(session.get(), &SessionController::notified);
    state->passwordLogin();
    state.reset();
    // The sign-in runs to its end: cleared error, the refresh, the accepted reply.
    ASSERT_TRUE(eventually([&] { return notifications.count() == 3; }));
    // The sign-in belongs to the session, so it completes although the form that started it is
    // gone.
    EXPECT_TRUE(session->isSignedIn());

    // The second round covers a failure, and a fresh state is needed because the first one was
    // destroyed.
    state = std::make_unique<LoginState>();
    state->setSession(session.get());
    state->sendPhoneCode();
    state.reset();
    ASSERT_TRUE(eventually([&] { return server.requestCount("/api/native/otp/send") == 1; }));
    // Nothing shows that a dropped outcome was dropped: a bounded wait lets the failure, sent at
    // once, arrive with nobody left to show it, so that a touch of the gone state would crash.
    QTest::qWait(100);
}

// Every action sorts its failure the same way.
using ActionCase = FormActionCase<LoginState>;

class LoginFailureTest : public LoginStateTest,
                         public ::testing::WithParamInterface<std::tuple<ActionCase, FailureCase>> {};

TEST_P(LoginFailureTest, TheFailureBecomesTheErrorAndTheTextsStay) {
    const auto &[action, failure] = GetParam();
    // Verifying needs a sent code. This comes before the failure is scripted and the texts are
    // set, so the preparation succeeds and the texts checked at the end are the ones typed for the
    // failing action.
    if (action.path == "/api/native/otp/verify") sendCode();
    route({{action.path, failure.reply}});
    state->setEmail(QStringLiteral("owner@saffron.in"));
    state->setPhone(QStringLiteral("9876543210"));
    state->setCode(QStringLiteral("123456"));
    run(action.action);

    // A refusal shows the server's own text. A timeout and an unreadable body have none to show,
    // so they get the app's messages.
    EXPECT_EQ(state->error(), failure.error);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(state->email(), "owner@saffron.in");
    EXPECT_EQ(state->phone(), "9876543210");
    EXPECT_EQ(state->code(), "123456");
}

// Three actions combined with three failures give nine tests. The unreadable case answers with
// status 200, so the status alone does not make a success.
INSTANTIATE_TEST_SUITE_P(
    Actions, LoginFailureTest,
    ::testing::Combine(
        ::testing::Values(ActionCase{"passwordLogin", "/api/native/login", &LoginState::passwordLogin},
                          ActionCase{"sendPhoneCode", "/api/native/otp/send", &LoginState::sendPhoneCode},
                          ActionCase{"verifyPhoneCode", "/api/native/otp/verify", &LoginState::verifyPhoneCode}),
        ::testing::Values(FailureCase{"refused", ScriptedReply::json(422, R"({"error":"Enter a valid number."})"),
                                      QStringLiteral("Enter a valid number.")},
                          FailureCase{"timedOut", ScriptedReply{{}, true, false}, messages::tookTooLong},
                          FailureCase{"unreadable", ScriptedReply::json(200, "not json"), messages::couldNotReach})),
    actionFailureName);

} // namespace
} // namespace tavero::test

// The signup page's state against a real session and a scripted HTTPS server.
#include "screens/signup/signup_state.h"

#include "core/failures.h"
#include "screen_fixture.h"

#include <QSignalSpy>

namespace tavero::test {
namespace {

using screens::SignupState;

// Drives signup from the first code request to the closing page: each test scripts the replies,
// fills in the fields, runs an action and then checks the request bodies, the state's error and
// the close signal. The fixture shares one page state and one spy, both bound to the session that
// the base class has already booted. The phone path must go through `sendCode()` before it
// verifies, whereas the e-mail path needs only its tab. Later suites reuse the fixture with
// parameters for bad proofs and failing replies, and the last test drops the page mid-request.
class SignupStateTest : public ScreenTest {
protected:
    // The spaces around both texts are deliberate: requests must carry "Ananya Rao" and "Saffron
    // Table", while the state itself keeps what was typed.
    SignupStateTest() {
        state->setSession(session.get());
        state->setName(QStringLiteral("  Ananya Rao "));
        state->setRestaurant(QStringLiteral(" Saffron Table  "));
    }

    // The action must turn busy before it returns, so one that declines to start fails here at
    // once rather than passing the wait below. A hanging reply ends at the two-second request
    // limit, well inside the ten-second wait.
    void run(void (SignupState::*action)()) {
        (state.get()->*action)();
        ASSERT_TRUE(state->busy()) << "the action did not start";
        ASSERT_TRUE(eventually([&] { return !state->busy(); }));
    }
    // Relies on the phone tab being selected with no code sent yet, since that is when the main
    // action asks for a code.
    void sendCode() {
        route({{"/api/native/otp/send", ScriptedReply::json(200, R"({"via":"sms"})")}});
        run(&SignupState::mainAction);
        ASSERT_TRUE(state->codeSent());
    }

    // Declared before the spy, whose initialiser needs the object. As a member of the derived
    // class it is also destroyed before the base's session, which it points to.
    std::unique_ptr<SignupState> state = std::make_unique<SignupState>();
    QSignalSpy closes{state.get(), &SignupState::closeRequested};
};

TEST_F(SignupStateTest, EmailSignupSendsTrimmedTextsAndThePasswordAsTypedThenClosesThePage) {
    route({{"/api/native/signup", ScriptedReply::json(200, signedInReply)}});
    state->setTab(SignupState::emailTab);
    state->setEmail(QStringLiteral(" owner@saffron.in "));
    state->setPassword(QStringLiteral(" pass word "));
    // Filled in although the e-mail tab is active, to show that a phone number left on the other
    // tab stays out of this request.
    state->setPhone(QStringLiteral("9876543210"));
    run(&SignupState::mainAction);

    const Json body = bodyOf("/api/native/signup");
    EXPECT_EQ(body["email"], "owner@saffron.in");
    EXPECT_EQ(body["name"], "Ananya Rao");
    EXPECT_EQ(body["password"], " pass word ");
    EXPECT_EQ(body["restaurant"], "Saffron Table");
    EXPECT_FALSE(body.contains("phone"));
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(closes.count(), 1);
    EXPECT_FALSE(state->shown());
}

// The label depends on both tab and code state: a detour to the e-mail tab must not forget the
// sent code, so coming back gives "Verify & start", not "Send code".
TEST_F(SignupStateTest, TheMainButtonFollowsTabAndCodeState) {
    EXPECT_EQ(state->mainActionLabel(), "Send code");
    state->setTab(SignupState::emailTab);
    EXPECT_EQ(state->mainActionLabel(), "Start free");
    state->setTab(SignupState::phoneTab);
    state->setPhone(QStringLiteral(" 9876543210 "));
    sendCode();
    EXPECT_EQ(bodyOf("/api/native/otp/send")["phone"], "9876543210");
    EXPECT_EQ(bodyOf("/api/native/otp/send")["intent"], "signup");
    EXPECT_EQ(state->mainActionLabel(), "Verify & start");
    state->setTab(SignupState::emailTab);
    EXPECT_EQ(state->mainActionLabel(), "Start free");
    state->setTab(SignupState::phoneTab);
    EXPECT_EQ(state->mainActionLabel(), "Verify & start");
}

TEST_F(SignupStateTest, VerifyThenRegisterSendsTheProofWithNameAndRestaurant) {
    sendCode();
    route({{"/api/native/otp/verify", ScriptedReply::json(200, R"({"proof":"proof-1"})")},
           {"/api/native/otp/register", ScriptedReply::json(200, signedInReply)}});
    // Set only after the code went out, so the verification has to read and trim the field at its
    // own start.
    state->setPhone(QStringLiteral(" 9876543210"));
    state->setCode(QStringLiteral("123456 "));
    run(&SignupState::mainAction);

    const Json verify = bodyOf("/api/native/otp/verify");
    EXPECT_EQ(verify["code"], "123456");
    EXPECT_EQ(verify["intent"], "signup");
    EXPECT_EQ(verify["phone"], "9876543210");
    const Json registration = bodyOf("/api/native/otp/register");
    EXPECT_EQ(registration["name"], "Ananya Rao");
    EXPECT_EQ(registration["proof"], "proof-1");
    EXPECT_EQ(registration["restaurant"], "Saffron Table");
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(closes.count(), 1);
}

// The first try verifies but is refused with 503 at registration, which leaves the proof in the
// state; the second must go straight to registration.
TEST_F(SignupStateTest, AStoredProofIsReusedWithoutANewVerification) {
    sendCode();
    route({{"/api/native/otp/verify", ScriptedReply::json(200, R"({"proof":"proof-1"})")},
           {"/api/native/otp/register", ScriptedReply::json(503, R"({"error":"Try again soon."})")}});
    run(&SignupState::verifyThenRegister);
    EXPECT_EQ(state->error(), "Try again soon.");
    EXPECT_EQ(state->proof(), "proof-1");

    route({{"/api/native/otp/register", ScriptedReply::json(200, signedInReply)}});
    // A different phone and code would matter only to a new verification; the count of one below
    // shows that the stored proof wins over the edited fields.
    state->setPhone(QStringLiteral("9999999999"));
    state->setCode(QStringLiteral("654321"));
    run(&SignupState::verifyThenRegister);
    EXPECT_EQ(server.requestCount("/api/native/otp/verify"), 1);
    EXPECT_EQ(server.requestCount("/api/native/otp/register"), 2);
    EXPECT_EQ(server.requests().back().body, server.requests()[server.requests().size() - 2].body);
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(closes.count(), 1);
}

// Expected when the reply is well formed but holds no proof; a proof of the wrong type gives the
// connection message instead.
const QString codeNotVerified = QStringLiteral("That code could not be verified.");

struct ProofCase {
    const char *name;
    const char *reply;
    QString error;
};

// Adds only the parameter interface, because the fixture already derives from `::testing::Test`
// and a second copy of that base would be ambiguous.
class SignupProofTest : public SignupStateTest, public ::testing::WithParamInterface<ProofCase> {};

// The code must still count as sent afterwards, so the page remains at the verify step.
TEST_P(SignupProofTest, AVerificationWithoutAUsableProofRegistersNothing) {
    sendCode();
    route({{"/api/native/otp/verify", ScriptedReply::json(200, GetParam().reply)}});
    run(&SignupState::verifyThenRegister);
    EXPECT_EQ(state->error(), GetParam().error);
    EXPECT_FALSE(state->proof());
    EXPECT_TRUE(state->codeSent());
    EXPECT_EQ(server.requestCount("/api/native/otp/register"), 0);
    EXPECT_EQ(closes.count(), 0);
}

// An empty string is treated like a missing or null proof, while 42 fails the type check and so
// ends in `couldNotReach`.
INSTANTIATE_TEST_SUITE_P(Replies, SignupProofTest,
                         ::testing::Values(ProofCase{"missing", R"({"ok":true})", codeNotVerified},
                                           ProofCase{"null", R"({"proof":null})", codeNotVerified},
                                           ProofCase{"empty", R"({"proof":""})", codeNotVerified},
                                           ProofCase{"number", R"({"proof":42})", messages::couldNotReach}),
                         [](const auto &info) { return std::string(info.param.name); });

using ActionCase = FormActionCase<SignupState>;

class SignupFailureTest : public SignupStateTest,
                          public ::testing::WithParamInterface<std::tuple<ActionCase, FailureCase>> {};

TEST_P(SignupFailureTest, TheFailureBecomesTheErrorAndThePageStaysOpen) {
    const auto &[action, failure] = GetParam();
    // Only verification starts from a page with a code already sent; the other two actions run on
    // the fresh page.
    if (action.path == "/api/native/otp/verify") sendCode();
    route({{action.path, failure.reply}});
    // Set for each action, even those that don't send it, so the check below can tell that a
    // failure leaves the fields alone.
    state->setEmail(QStringLiteral("owner@saffron.in"));
    run(action.action);

    EXPECT_EQ(state->error(), failure.error);
    EXPECT_EQ(closes.count(), 0);
    EXPECT_TRUE(state->shown());
    EXPECT_EQ(state->name(), "  Ananya Rao ");
    EXPECT_EQ(state->email(), "owner@saffron.in");
}

// Three actions times three failures make nine tests, with names such as "emailSignup_refused".
// For `verifyThenRegister` the failure hits the verification, its first request.
INSTANTIATE_TEST_SUITE_P(
    Actions, SignupFailureTest,
    ::testing::Combine(
        ::testing::Values(ActionCase{"emailSignup", "/api/native/signup", &SignupState::emailSignup},
                          ActionCase{"sendPhoneCode", "/api/native/otp/send", &SignupState::sendPhoneCode},
                          ActionCase{"verifyThenRegister", "/api/native/otp/verify", &SignupState::verifyThenRegister}),
        ::testing::Values(FailureCase{"refused", ScriptedReply::json(409, R"({"error":"That e-mail is taken."})"),
                                      QStringLiteral("That e-mail is taken.")},
                          FailureCase{"timedOut", ScriptedReply{{}, true, false}, messages::tookTooLong},
                          FailureCase{"unreadable", ScriptedReply::json(200, "not json"), messages::couldNotReach})),
    actionFailureName);

// Calls the action directly instead of through `run()`, whose wait for busy to clear would time
// out on a closed page.
TEST_F(SignupStateTest, LeavingThePageWhileASignupRunsDropsItsOutcomeButTheSessionSignsIn) {
    route({{"/api/native/signup", ScriptedReply::json(200, signedInReply)}});
    // Must exist before the signup starts, since the session already notifies at the start of an
    // attempt. Its count is what tells the test that the session has moved on, as the closed page
    // no longer changes.
    QSignalSpy notifications(session.get(), &SessionController::notified);
    state->emailSignup();
    state->close(); // the back control
    ASSERT_TRUE(eventually([&] { return notifications.count() == 3; }));
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(closes.count(), 1); // closed by the back control only, not a second time
    EXPECT_TRUE(state->busy());   // nothing more happens on a page that is gone

    // The second half destroys the state instead of closing it, with a failing reply on its way,
    // while the session lives on.
    auto other = std::make_unique<SignupState>();
    other->setSession(session.get());
    route({{"/api/native/otp/send", ScriptedReply::json(500, R"({"error":"Down."})")}});
    other->sendPhoneCode();
    other.reset(); // the page was destroyed before the reply came
    ASSERT_TRUE(eventually([&] { return server.requestCount("/api/native/otp/send") == 1; }));
    // Nothing shows that a dropped outcome was dropped: a bounded wait lets the failure, sent at
    // once, arrive with nobody left to show it, so that a touch of the gone page would crash.
    QTest::qWait(100);
}

} // namespace
} // namespace tavero::test

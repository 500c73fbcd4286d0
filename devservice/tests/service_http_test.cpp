// Tests of the running service: the real program, over HTTPS on 127.0.0.1, with the client
// verifying the certificate that the service made in its own state directory.

#include "service_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace tavero::devservice::testing {
namespace {

// These must match the account the service seeds. The password is the same one the options test
// expects as the default demoPassword.
constexpr const char *kDemoEmail = "demo@tavero.test";
constexpr const char *kDemoPassword = "tavero-demo";
constexpr const char *kDemoPhone = "9876543210";

// A file that cannot be opened gives an empty string and no error. A caller comparing two files
// should first check that one has content, as the restart test does, or two failed reads would
// look equal.
std::string fileText(const std::filesystem::path &file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// GoogleTest builds a new fixture for each test, so each gets its own ServiceProcess. Tokens, code
// counts and switched-on faults therefore do not carry over from one test to the next. The mode is
// `test` because the tests below rely on the `/__test/` addresses, which dev mode answers with
// 404.
class Service : public ::testing::Test {
protected:
    // Each call is a new login and yields another live token, which matters to the test that
    // counts revoked ones. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value.
    std::string demoToken() {
        const Reply reply = service.post("/api/native/login", {{"email", kDemoEmail}, {"password", kDemoPassword}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json.value("token", "");
    }

    Json signupBody(const std::string &email) {
        return {{"name", "Meera Iyer"},
                {"email", email},
                {"password", "curry-leaf-88"},
                {"restaurant", "Curry Leaf Express"},
                {"kind", "restaurant"}};
    }

    Json codeRequest(const std::string &intent, const std::string &phone) {
        return {{"channel", "phone"}, {"intent", intent}, {"phone", phone}};
    }

    // The intent and phone must be those the code was sent for. The intent also decides what a
    // good code earns: a proof for `signup`, a token for `login`.
    Json verifyRequest(const std::string &intent, const std::string &code, const std::string &phone) {
        return {{"channel", "phone"}, {"intent", intent}, {"code", code}, {"phone", phone}};
    }

    // Sends a code and answers the dev code from the reply.
    std::string sendCode(const std::string &intent, const std::string &phone) {
        // Each call uses up one of the number's sends and one of the client's, so a test that also
        // checks the limits has to count it.
        const Reply reply = service.post("/api/native/otp/send", codeRequest(intent, phone));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json.value("devCode", "");
    }

    ServiceProcess service{"test"};
};

TEST_F(Service, DemoAccountLogsInWithTheSeededVenue) {
    // The address is written in mixed case on purpose: logins must match it without regard to
    // case.
    const Reply reply = service.post("/api/native/login", {{"email", "Demo@Tavero.test"}, {"password", kDemoPassword}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
    // Unpadded base64 carries 6 bits a character, so 32 bytes are 256 bits and need 43 characters.
    EXPECT_GE(reply.json.value("token", "").size(), 43u); // 32 random bytes
    EXPECT_EQ(reply.json["user"]["name"], "Ananya Rao");
    EXPECT_EQ(reply.json["venue"]["name"], "Saffron Table, Indiranagar");
    // The comma and the space after it together become a single hyphen.
    EXPECT_EQ(reply.json["venue"]["slug"], "saffron-table-indiranagar");
    EXPECT_TRUE(reply.json["venue"]["product"].is_string());
    EXPECT_EQ(reply.json["venue"]["planOpen"], true);
}

// One request that must be turned down. `body` is posted as it stands, and `what` only names the
// row in a failure message.
struct RefusalCase {
    const char *what;
    const char *path;
    Json body;
    int status;
};

std::ostream &operator<<(std::ostream &out, const RefusalCase &c) { return out << c.what; }

// The parameter comes in through WithParamInterface because Service already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class Refusals : public Service, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AnswerTheStatusWithAShortSentence) {
    const Reply reply = service.post(GetParam().path, GetParam().body);
    EXPECT_EQ(reply.status, GetParam().status) << reply.body;
    EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
    // Json::value throws on anything but an object, so the test stops here if the reply is
    // something else.
    ASSERT_TRUE(reply.json.is_object()) << reply.body;
    const std::string error = reply.json.value("error", "");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.back(), '.') << error;
}

// A signup body that is valid as it stands. The signup rows each change one member of it, so the
// status they get can be put down to that member.
const Json kSignup{{"name", "Meera Iyer"},
                   {"email", "meera@curryleaf.in"},
                   {"password", "curry-leaf-88"},
                   {"restaurant", "Curry Leaf Express"},
                   {"kind", "restaurant"}};

// Works on a copy and overwrites one member. Passing nullptr stores a JSON null and does not
// remove the key, so the `missing restaurant` row sends `"restaurant": null`.
Json signupWith(const char *member, const Json &value) {
    Json body = kSignup;
    body[member] = value;
    return body;
}

// Malformed input gets 400, failed credentials, codes and proofs 401, an unknown phone 404, and an
// address or phone already in use 409. A wrong password and an unknown e-mail share 401, so the
// status does not tell them apart. The last row has both an unknown proof and no name and expects
// 400, so the fields must be checked before the proof is looked up. `seven77` is one character
// short of the eight needed.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        RefusalCase{"wrong password", "/api/native/login", {{"email", kDemoEmail}, {"password", "tavero-demo!"}}, 401},
        RefusalCase{
            "unknown e-mail", "/api/native/login", {{"email", "nobody@tavero.test"}, {"password", "whatever1"}}, 401},
        RefusalCase{"no password", "/api/native/login", {{"email", kDemoEmail}}, 400},
        RefusalCase{"password is a number", "/api/native/login", {{"email", kDemoEmail}, {"password", 12345678}}, 400},
        RefusalCase{"taken e-mail", "/api/native/signup", signupWith("email", "DEMO@tavero.test"), 409},
        RefusalCase{"7-character password", "/api/native/signup", signupWith("password", "seven77"), 400},
        RefusalCase{"missing name", "/api/native/signup", signupWith("name", "  "), 400},
        RefusalCase{"missing restaurant", "/api/native/signup", signupWith("restaurant", nullptr), 400},
        RefusalCase{"malformed e-mail", "/api/native/signup", signupWith("email", "meera@curryleaf"), 400},
        RefusalCase{"nine-digit phone",
                    "/api/native/otp/send",
                    {{"channel", "phone"}, {"intent", "signup"}, {"phone", "987654321"}},
                    400},
        RefusalCase{"phone with +91",
                    "/api/native/otp/send",
                    {{"channel", "phone"}, {"intent", "signup"}, {"phone", "+919812345678"}},
                    400},
        RefusalCase{"phone starting with 5",
                    "/api/native/otp/send",
                    {{"channel", "phone"}, {"intent", "signup"}, {"phone", "5812345678"}},
                    400},
        RefusalCase{"unknown intent",
                    "/api/native/otp/send",
                    {{"channel", "phone"}, {"intent", "reset"}, {"phone", "9812345678"}},
                    400},
        RefusalCase{"code login for an unknown phone",
                    "/api/native/otp/send",
                    {{"channel", "phone"}, {"intent", "login"}, {"phone", "9812345678"}},
                    404},
        RefusalCase{"signup code for a registered phone",
                    "/api/native/otp/send",
                    {{"channel", "phone"}, {"intent", "signup"}, {"phone", kDemoPhone}},
                    409},
        RefusalCase{"five-digit code",
                    "/api/native/otp/verify",
                    {{"channel", "phone"}, {"intent", "login"}, {"code", "12345"}, {"phone", kDemoPhone}},
                    400},
        RefusalCase{"code never sent",
                    "/api/native/otp/verify",
                    {{"channel", "phone"}, {"intent", "login"}, {"code", "123456"}, {"phone", kDemoPhone}},
                    401},
        RefusalCase{
            "unknown proof",
            "/api/native/otp/register",
            {{"proof", "bm90LWEtcHJvb2Y"}, {"name", "Ravi"}, {"restaurant", "Dosa Point"}, {"kind", "restaurant"}},
            401},
        RefusalCase{"register without a name",
                    "/api/native/otp/register",
                    {{"proof", "bm90LWEtcHJvb2Y"}, {"restaurant", "Dosa Point"}, {"kind", "restaurant"}},
                    400}));

TEST_F(Service, UnreadableBodiesAndUnknownAddressesGetJsonErrors) {
    EXPECT_EQ(service.postText("/api/native/login", "{not json").status, 400);
    // This is valid JSON but not an object, so it must be refused just like text that does not
    // parse.
    EXPECT_EQ(service.postText("/api/native/login", "[1,2]").status, 400);
    const Reply unknown = service.get("/api/native/menu");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(unknown.json.contains("error"));
    // The address exists but only for POST, hence 405 and not the 404 of an unknown address.
    const Reply wrongMethod = service.get("/api/native/login");
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_TRUE(wrongMethod.json.contains("error"));
}

TEST_F(Service, EmailSignupMakesAnAccountWithAnEmptyDay) {
    const Reply signup = service.post("/api/native/signup", signupBody("meera@curryleaf.in"));
    ASSERT_EQ(signup.status, 200) << signup.body;
    const std::string token = signup.json.value("token", "");
    EXPECT_EQ(signup.json["user"]["name"], "Meera Iyer");
    EXPECT_EQ(signup.json["venue"]["name"], "Curry Leaf Express");
    EXPECT_EQ(signup.json["venue"]["slug"], "curry-leaf-express");

    // Reads the account back by its token; both parts must equal what signup answered, so the two
    // replies cannot drift apart.
    const Reply me = service.get("/api/native/me", token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.json["user"], signup.json["user"]);
    EXPECT_EQ(me.json["venue"], signup.json["venue"]);

    // The password works for a later login; a second signup with the address does not.
    EXPECT_EQ(
        service.post("/api/native/login", {{"email", "meera@curryleaf.in"}, {"password", "curry-leaf-88"}}).status,
        200);
    // Only the case of the address differs from the first signup, and it still counts as taken.
    EXPECT_EQ(service.post("/api/native/signup", signupBody("Meera@CurryLeaf.in")).status, 409);

    // Asked twice because the demo account's day changes with each dashboard. A new account's day
    // must stay at zero on the second read as well.
    for (int i = 0; i < 2; ++i) {
        const Reply dashboard = service.get("/api/native/dashboard", token);
        ASSERT_EQ(dashboard.status, 200);
        const Json &stats = dashboard.json["stats"];
        EXPECT_EQ(stats["salesTodayLabel"], "\u20B90");
        EXPECT_EQ(stats["billsToday"], 0);
        EXPECT_EQ(stats["openOrders"], 0);
        EXPECT_EQ(stats["kitchenTickets"], 0);
        EXPECT_EQ(stats["orders"], Json::array());
        EXPECT_EQ(stats["kitchen"], Json::array());
    }
}

TEST_F(Service, PhoneSignupRunsOnTheDevCodeAndItsProofIsSingleUse) {
    const std::string phone = "9123456780";
    // Posted directly and not through sendCode, because the `via` member of the reply is checked
    // too.
    const Reply sent = service.post("/api/native/otp/send", codeRequest("signup", phone));
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(sent.json["via"], "dev");
    const std::string code = sent.json.value("devCode", "");
    ASSERT_EQ(code.size(), 6u);

    const Reply verified = service.post("/api/native/otp/verify", verifyRequest("signup", code, phone));
    ASSERT_EQ(verified.status, 200) << verified.body;
    const std::string proof = verified.json.value("proof", "");
    ASSERT_FALSE(proof.empty());
    // A signup code proves only that the caller holds the phone. There is no account yet, so the
    // reply carries a proof for the register call and no token.
    EXPECT_FALSE(verified.json.contains("token"));
    // The code is spent once it has been verified.
    EXPECT_EQ(service.post("/api/native/otp/verify", verifyRequest("signup", code, phone)).status, 401);

    const Json registration{
        {"proof", proof}, {"name", "Ravi Kumar"}, {"restaurant", "Dosa Point"}, {"kind", "restaurant"}};
    // A missing name is refused without spending the proof.
    Json unnamed = registration;
    // Sent with the real proof, so the successful registration below also shows that this refusal
    // left the proof usable.
    unnamed.erase("name");
    EXPECT_EQ(service.post("/api/native/otp/register", unnamed).status, 400);

    const Reply registered = service.post("/api/native/otp/register", registration);
    ASSERT_EQ(registered.status, 200) << registered.body;
    EXPECT_EQ(registered.json["user"]["phone"], phone);
    EXPECT_EQ(registered.json["venue"]["name"], "Dosa Point");
    EXPECT_EQ(service.get("/api/native/me", registered.json.value("token", "")).status, 200);

    // The same body again gets 401 for its spent proof, although its phone is by now registered
    // too.
    EXPECT_EQ(service.post("/api/native/otp/register", registration).status, 401);
    // The number belongs to an account now, so a signup code for it is refused with 409, as for
    // the demo phone.
    EXPECT_EQ(service.post("/api/native/otp/send", codeRequest("signup", phone)).status, 409);

    // The new number now logs in by code.
    const std::string loginCode = sendCode("login", phone);
    const Reply login = service.post("/api/native/otp/verify", verifyRequest("login", loginCode, phone));
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_TRUE(login.json["token"].is_string());
    EXPECT_EQ(login.json["venue"]["name"], "Dosa Point");
}

TEST_F(Service, ACodeAllowsFiveTriesAndThenIsGone) {
    const std::string code = sendCode("login", kDemoPhone);
    // The real code is random to the test, so the wrong one is chosen to differ from it: normally
    // 000000, or 111111 if the code happens to be 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 5; ++i) {
        const Reply reply = service.post("/api/native/otp/verify", verifyRequest("login", wrong, kDemoPhone));
        EXPECT_EQ(reply.status, 401) << "try " << i;
    }
    // This is the right code, sent as the sixth try. It fails because the five wrong ones used the
    // code up.
    EXPECT_EQ(service.post("/api/native/otp/verify", verifyRequest("login", code, kDemoPhone)).status, 401);
}

TEST_F(Service, ExpiredCodesAndProofsAreRefused) {
    const std::string code = sendCode("login", kDemoPhone);
    // Makes the code run out at once, so the test need not wait for its real lifetime. The code
    // itself is correct, which leaves its age as the only reason for the 401.
    EXPECT_EQ(service.post("/__test/expire-codes", {{"phone", kDemoPhone}}).status, 200);
    EXPECT_EQ(service.post("/api/native/otp/verify", verifyRequest("login", code, kDemoPhone)).status, 401);

    const std::string phone = "8123456789";
    const std::string signupCode = sendCode("signup", phone);
    const std::string proof =
        service.post("/api/native/otp/verify", verifyRequest("signup", signupCode, phone)).json.value("proof", "");
    ASSERT_FALSE(proof.empty());
    // The empty body names no phone. The signup code is already spent by now, so what has to
    // expire here is the proof that came from it.
    service.post("/__test/expire-codes", Json::object());
    const Reply late =
        service.post("/api/native/otp/register",
                     {{"proof", proof}, {"name", "Ravi"}, {"restaurant", "Dosa Point"}, {"kind", "restaurant"}});
    EXPECT_EQ(late.status, 401);
}

TEST_F(Service, CodesRequestedTooOftenAreRefusedUntilTheWindowPasses) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(service.post("/api/native/otp/send", codeRequest("login", kDemoPhone)).status, 200);
    // The fourth request in quick succession is the first to be refused; the three before it all
    // went through.
    EXPECT_EQ(service.post("/api/native/otp/send", codeRequest("login", kDemoPhone)).status, 429);
    // Another phone has its own allowance; a reset clears the record.
    EXPECT_EQ(service.post("/api/native/otp/send", codeRequest("signup", "7012345678")).status, 200);
    // The reset stands in for waiting: the same phone that just got 429 is served again straight
    // away.
    service.post("/__test/reset", Json::object());
    EXPECT_EQ(service.post("/api/native/otp/send", codeRequest("login", kDemoPhone)).status, 200);
}

TEST_F(Service, ANumberGetsTenCodesADay) {
    // Sent in rounds a quarter of an hour apart, which neither the minute's limit nor the
    // client's stops.
    for (const int round : {3, 3, 3, 1}) {
        for (int i = 0; i < round; ++i)
            ASSERT_EQ(service.post("/api/native/otp/send", codeRequest("login", kDemoPhone)).status, 200);
        // Makes the recorded sends 16 minutes older, past the client's quarter hour but well
        // inside the day. After the rounds of 3, 3, 3 and 1 the oldest sends are 64 minutes old,
        // so all ten still count towards the daily limit.
        ASSERT_EQ(service.post("/__test/age-code-sends", {{"seconds", 16 * 60}}).status, 200);
    }
    // The short limits have been aged away, so only the daily count can refuse this one. The
    // message is compared as well, since each limit answers 429.
    const Reply eleventh = service.post("/api/native/otp/send", codeRequest("login", kDemoPhone));
    EXPECT_EQ(eleventh.status, 429);
    EXPECT_EQ(eleventh.json.value("error", ""), "Too many codes requested for this number today. Try again tomorrow.");
    EXPECT_EQ(service.post("/api/native/otp/send", codeRequest("signup", "7012345678")).status, 200);

    // A further 24 hours puts the earlier sends outside the day, and the number is served again.
    ASSERT_EQ(service.post("/__test/age-code-sends", {{"seconds", 24 * 60 * 60}}).status, 200);
    EXPECT_EQ(service.post("/api/native/otp/send", codeRequest("login", kDemoPhone)).status, 200);
}

TEST_F(Service, OneClientGetsTenCodeRequestsAQuarterHour) {
    // Fresh numbers each time, so only the client's own count can stop them; a request for an
    // unknown number counts too, as it tells whether the number has an account.
    for (int i = 0; i < 10; ++i) {
        // Adding 10 keeps the suffix at two digits, so the numbers run from 9000000010 to
        // 9000000019, each with the ten digits a phone needs.
        const std::string phone = "90000000" + std::to_string(10 + i);
        // Odd turns ask for a login code. None of these numbers has an account, so they get 404,
        // yet they must still use up the client's allowance.
        const bool login = i % 2 == 1;
        EXPECT_EQ(service.post("/api/native/otp/send", codeRequest(login ? "login" : "signup", phone)).status,
                  login ? 404 : 200)
            << phone;
    }
    const Reply refused = service.post("/api/native/otp/send", codeRequest("signup", "9000000099"));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.json.value("error", ""), "Too many codes requested. Wait a few minutes and try again.");

    // The number just refused works from another loopback address, so the count belongs to the
    // client address and not to the phone.
    EXPECT_EQ(service.postFrom("127.0.0.2", "/api/native/otp/send", codeRequest("signup", "9000000099")).status, 200);
    // Ages the sends by exactly 15 minutes, which must already be enough to leave the window.
    ASSERT_EQ(service.post("/__test/age-code-sends", {{"seconds", 15 * 60}}).status, 200);
    EXPECT_EQ(service.post("/api/native/otp/send", codeRequest("signup", "9000000098")).status, 200);
}

TEST_F(Service, MeAndDashboardNeedALiveToken) {
    for (const char *path : {"/api/native/me", "/api/native/dashboard"}) {
        EXPECT_EQ(service.get(path).status, 401) << path;
        EXPECT_EQ(service.get(path, "not-a-token").status, 401) << path;
    }
    // Two logins give two different tokens that are valid side by side; the second does not end
    // the first. That is why the revoke below reports 2.
    const std::string first = demoToken();
    const std::string second = demoToken();
    EXPECT_NE(first, second);
    EXPECT_EQ(service.get("/api/native/me", first).status, 200);

    const Reply revoked = service.post("/__test/revoke", {{"email", kDemoEmail}});
    EXPECT_EQ(revoked.json["revoked"], 2);
    for (const auto &token : {first, second}) {
        const Reply me = service.get("/api/native/me", token);
        EXPECT_EQ(me.status, 401);
        EXPECT_FALSE(me.json.value("error", "").empty());
        EXPECT_EQ(service.get("/api/native/dashboard", token).status, 401);
    }
    EXPECT_EQ(service.get("/api/native/me", demoToken()).status, 200);
    // Only the token from the line above is still alive. The two revoked earlier must not be
    // counted again, so the answer is 1.
    EXPECT_EQ(service.post("/__test/revoke", {{"all", true}}).json["revoked"], 1);
}

TEST_F(Service, TheDemoDayMovesOnWithEachDashboard) {
    const std::string token = demoToken();
    const Reply first = service.get("/api/native/dashboard", token);
    const Reply second = service.get("/api/native/dashboard", token);
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(first.contentType, "application/json; charset=utf-8");
    // The two calls are identical, so the change must come from the demo day itself moving forward
    // between them.
    EXPECT_NE(first.json, second.json);

    const Json &stats = second.json["stats"];
    EXPECT_FALSE(stats.value("day", "").empty());
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(stats.value("salesTodayLabel", "").rfind("\u20B9", 0), 0u) << stats["salesTodayLabel"];
    EXPECT_TRUE(stats["billsToday"].is_number_integer());
    // The counters must agree with the lists sent beside them, here for the orders and below for
    // the kitchen tickets.
    EXPECT_EQ(stats["openOrders"], stats["orders"].size());
    EXPECT_EQ(stats["kitchenTickets"], stats["kitchen"].size());
    // With no orders the loop below would check nothing and still pass.
    ASSERT_FALSE(stats["orders"].empty());
    for (const auto &order : stats["orders"]) {
        for (const char *member : {"table", "status", "channel", "totalLabel"})
            EXPECT_TRUE(order[member].is_string());
    }
    for (const auto &ticket : stats["kitchen"]) {
        EXPECT_TRUE(ticket["status"] == "new" || ticket["status"] == "preparing" || ticket["status"] == "ready");
        // The lines are indexed at 0 next, so a ticket without any must stop the test first.
        ASSERT_FALSE(ticket["lines"].empty());
        EXPECT_TRUE(ticket["lines"][0]["qty"].is_number_integer());
        EXPECT_TRUE(ticket["lines"][0]["name"].is_string());
    }
}

TEST_F(Service, ShapeSwitchAlternatesBetweenStatsAndFlat) {
    const std::string token = demoToken();
    EXPECT_TRUE(service.get("/api/native/dashboard", token).json.contains("stats"));
    ASSERT_EQ(service.post("/__test/shape", {{"shape", "alternate"}}).status, 200);
    // The first dashboard after the switch has the members at the top level with no `stats` around
    // them, and the one after it is wrapped again.
    const Reply flat = service.get("/api/native/dashboard", token);
    EXPECT_FALSE(flat.json.contains("stats"));
    EXPECT_TRUE(flat.json["orders"].is_array());
    EXPECT_TRUE(flat.json["salesTodayLabel"].is_string());
    EXPECT_TRUE(service.get("/api/native/dashboard", token).json["stats"].is_object());
    EXPECT_EQ(service.post("/__test/shape", {{"shape", "round"}}).status, 400);
}

TEST_F(Service, CannedStatusAppliesToItsPathForItsCount) {
    const std::string token = demoToken();
    ASSERT_EQ(service
                  .post("/__test/status",
                        {{"status", 500}, {"error", "Kitchen printer jammed."}, {"path", "/api/native/dashboard"}})
                  .status,
              200);
    // A request for another address is answered normally and does not use up the canned reply,
    // which is still waiting for the dashboard call below.
    EXPECT_EQ(service.get("/api/native/me", token).status, 200);
    const Reply failed = service.get("/api/native/dashboard", token);
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.json["error"], "Kitchen printer jammed.");
    // The switch gave no count, so it covered one reply only, and the dashboard works again.
    EXPECT_EQ(service.get("/api/native/dashboard", token).status, 200);

    // A reply that is not JSON at all, as a proxy in front of the service might send.
    service.post("/__test/status",
                 {{"status", 502}, {"body", "<html>Bad gateway</html>"}, {"contentType", "text/html"}});
    // This time no path was given, so the canned reply meets whichever request comes next, here
    // `/api/native/me`. Body and content type must come through unchanged.
    const Reply html = service.get("/api/native/me", token);
    EXPECT_EQ(html.status, 502);
    EXPECT_EQ(html.contentType, "text/html");
    EXPECT_EQ(html.body, "<html>Bad gateway</html>");
}

TEST_F(Service, DelayHoldsTheReplyBack) {
    const std::string token = demoToken();
    service.post("/__test/delay", {{"ms", 400}, {"path", "/api/native/me"}});
    // The clock starts after the switch has been posted, so the time measured is that of the
    // delayed request alone.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(service.get("/api/native/me", token).status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    // The delay is good for one request. The second must take less than the same 400 ms, which
    // shows that nothing is left of it.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(service.get("/api/native/me", token).status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(400));
}

TEST_F(Service, DropClosesTheConnectionMidReply) {
    const std::string token = demoToken();
    service.post("/__test/drop", {{"path", "/api/native/dashboard"}});
    // Uses the HTTP client directly because the point is the transport failure: a cut reply leaves
    // a result that tests false, with no status to read.
    auto client = service.client();
    const auto result = client->Get("/api/native/dashboard", {{"Authorization", "Bearer " + token}});
    EXPECT_FALSE(result); // the announced body never arrives whole
    // The drop was for one reply, and the service itself keeps running.
    EXPECT_EQ(service.get("/api/native/dashboard", token).status, 200);
}

TEST_F(Service, LogHasOneLinePerRequestAndNoSecrets) {
    const std::string token = demoToken();
    service.get("/api/native/me", token);
    // The steps from here on produce one secret of each kind that passes through the service: a
    // code, a proof, a new account's token and a rejected password. The log is then searched for
    // each.
    const std::string phone = "9988776655";
    const std::string code = sendCode("signup", phone);
    const std::string proof =
        service.post("/api/native/otp/verify", verifyRequest("signup", code, phone)).json.value("proof", "");
    const Reply registered =
        service.post("/api/native/otp/register",
                     {{"proof", proof}, {"name", "Ravi"}, {"restaurant", "Idli House"}, {"kind", "restaurant"}});
    const std::string newToken = registered.json.value("token", "");
    service.post("/api/native/login", {{"email", kDemoEmail}, {"password", "wrong-password-9"}});

    // The line for the last request may land just after its reply.
    std::string log = service.log();
    // Looks up to 100 times with 10 ms between, so about a second at most, and stops as soon as
    // the line for the last request has appeared.
    for (int i = 0; i < 100 && log.find("POST /api/native/login 401 ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = service.log();
    }
    EXPECT_NE(log.find("POST /api/native/login 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /api/native/me 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("POST /api/native/otp/register 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("POST /api/native/login 401 "), std::string::npos) << log;
    for (const std::string &secret :
         {token, newToken, code, proof, std::string(kDemoPassword), std::string("wrong-password-9")}) {
        // An empty value would mean that an earlier step failed to yield its secret, so searching
        // the log for it would prove nothing.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds " << secret;
    }
}

TEST(ServiceState, IsOwnerOnlyAndReusedAfterARestart) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavero-devservice-state-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the pattern is a string that can be
    // written to and why `base` is taken from it afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path base = pattern;
    // Left uncreated on purpose: mkdtemp already makes `base` private, so only a directory made
    // during the run says anything about the mode the service gives it.
    const std::filesystem::path dir = base / "state";

    std::string certificate;
    std::string token;
    {
        // The block ends this process before the second one opens the same directory. Certificate
        // and token are kept outside it for comparison.
        ServiceProcess first("dev", dir);
        certificate = fileText(first.caPath());
        ASSERT_NE(certificate.find("BEGIN CERTIFICATE"), std::string::npos);
        const Reply signup = first.post("/api/native/signup", {{"name", "Meera Iyer"},
                                                               {"email", "meera@curryleaf.in"},
                                                               {"password", "curry-leaf-88"},
                                                               {"restaurant", "Curry Leaf Express"},
                                                               {"kind", "restaurant"}});
        ASSERT_EQ(signup.status, 200);
        token = signup.json.value("token", "");
    }
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    // The mask drops the file type bits, and the directory must be exactly 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char *file : {"key.pem", "devservice.db"}) {
        ASSERT_EQ(::stat((dir / file).c_str(), &info), 0);
        // Only the bits for group and others are looked at: 0600 passes, while 0640 leaves 040 and
        // fails.
        EXPECT_EQ(info.st_mode & 0077, 0u) << file;
    }

    {
        ServiceProcess second("dev", dir);
        // An identical certificate means that the stored one was loaded and not made anew, so
        // clients that trust it go on working after a restart.
        EXPECT_EQ(fileText(second.caPath()), certificate);
        // The token was issued before the restart, so sessions have to be kept in the state
        // directory along with the accounts.
        EXPECT_EQ(second.get("/api/native/me", token).status, 200);
        EXPECT_EQ(
            second.post("/api/native/login", {{"email", "meera@curryleaf.in"}, {"password", "curry-leaf-88"}}).status,
            200);
    }
    std::filesystem::remove_all(base);
}

TEST(ServiceCertificate, IsRefusedByAClientThatDoesNotTrustIt) {
    ServiceProcess service("dev");
    // Built by hand so that it trusts the system's certificate authorities, and not the one the
    // service made for itself.
    httplib::SSLClient client("127.0.0.1", service.port());
    client.set_ca_cert_path("/etc/ssl/certs/ca-certificates.crt");
    client.enable_server_certificate_verification(true);
    const auto result = client.Get("/api/native/me");
    EXPECT_FALSE(result);
    // Checking the kind of error matters: a connection that failed for another reason would also
    // give a false result.
    EXPECT_EQ(result.error(), httplib::Error::SSLServerVerification);
    // Shows that the service was up all along: the fixture's own client gets through to it and is
    // refused only for having no token.
    EXPECT_EQ(service.get("/api/native/me").status, 401);
}

TEST(DevMode, HasNoTestSwitches) {
    ServiceProcess service("dev");
    for (const char *path : {"/__test/status", "/__test/delay", "/__test/drop", "/__test/revoke", "/__test/shape",
                             "/__test/reset", "/__test/expire-codes"}) {
        // One body carries members for several switches at once, so a 404 comes from the address
        // being absent and not from a body that some switch would reject.
        const Reply reply = service.post(path, {{"status", 503}, {"ms", 10}, {"all", true}, {"shape", "flat"}});
        EXPECT_EQ(reply.status, 404) << path;
        EXPECT_TRUE(reply.json.contains("error")) << path;
    }
    // Normal calls still succeed afterwards, so none of the posts above took effect: no canned
    // 503, no revoked token and no flat dashboard.
    const Reply login = service.post("/api/native/login", {{"email", kDemoEmail}, {"password", kDemoPassword}});
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(service.get("/api/native/me", login.json.value("token", "")).status, 200);
    EXPECT_TRUE(service.get("/api/native/dashboard", login.json.value("token", "")).json.contains("stats"));
}

} // namespace
} // namespace tavero::devservice::testing

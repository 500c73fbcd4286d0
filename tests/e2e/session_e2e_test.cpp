// The session's whole life against the real local service: sign-up by phone, sign-out,
// sign-in by e-mail, a moving day, the service going away, a restart, a revoked token.
#include "e2e_fixture.h"

#include "api/payloads.h"
#include "screens/common/code_replies.h"
#include "screens/home/home_tabs.h"

namespace tavero::e2e {
namespace {

// Signing up takes three calls, each needing the result of the one before: sendOtp() yields the
// code, verifyOtpSignup() trades it for a proof, and completeOtpSignup() spends the proof and
// leaves the session signed in with no separate login. The same session object then logs out and
// enters another account, so nothing of the first venue may linger.
TEST_F(EndToEndTest, SignUpByPhoneThenLogOutThenSignInByEmail) {
    auto session = startSession();
    ASSERT_FALSE(session->isSignedIn());

    const Json sent = test::waitFor(session->sendOtp(QStringLiteral("signup"), QStringLiteral("9123456780")));
    const QString notice = screens::codeSentNotice(sent);
    ASSERT_TRUE(notice.startsWith(QStringLiteral("Dev code: "))) << notice.toStdString();
    const QString code = notice.mid(10);
    const Json proofReply = test::waitFor(session->verifyOtpSignup(code, QStringLiteral("9123456780")));
    // The phone number is not passed again; the proof from the verify reply links this step to it.
    test::waitFor(session->completeOtpSignup(QStringLiteral("Meera Iyer"), screens::proofFrom(proofReply),
                                             QStringLiteral("Idli House")));
    ASSERT_TRUE(session->isSignedIn());
    EXPECT_TRUE(session->online());
    EXPECT_EQ((*session->venue())["name"], "Idli House");
    EXPECT_TRUE(session->openOrders().empty()); // a new venue starts with an empty day
    EXPECT_EQ(screens::dayFigures(session->stats(), 0, 0).sales, QStringLiteral("₹0"));

    test::waitFor(session->logout());
    EXPECT_FALSE(session->isSignedIn());

    test::waitFor(session->login(QString::fromLatin1(demoEmail), QString::fromLatin1(demoPassword)));
    ASSERT_TRUE(session->isSignedIn());
    EXPECT_EQ((*session->venue())["name"], "Saffron Table, Indiranagar");
    EXPECT_FALSE(session->openOrders().empty());
    EXPECT_FALSE(session->kitchenTickets().empty());
    // Just the currency sign is checked, so a changing sales amount cannot fail the test.
    EXPECT_TRUE(screens::dayFigures(session->stats(), 0, 0).sales.startsWith(QStringLiteral("₹")));
}

TEST_F(EndToEndTest, TheDeskMovesOnWithEachRefresh) {
    auto session = startSession();
    test::waitFor(session->login(QString::fromLatin1(demoEmail), QString::fromLatin1(demoPassword)));
    // Kept as text, so the comparison below is against the desk as it was before the refreshes.
    const std::string first = session->dashboard()->dump();
    test::waitFor(session->refresh());
    test::waitFor(session->refresh());
    EXPECT_NE(session->dashboard()->dump(), first);
    // A changed desk alone is not enough; the last refresh must also have left no error.
    EXPECT_FALSE(session->error().has_value());
}

TEST_F(EndToEndTest, TheCachedDeskOutlivesTheService) {
    // Declared outside the inner scope because it is compared twice: after the failed refresh, and
    // again once a second session has read the desk from the cache.
    std::string cachedDesk;
    {
        auto session = startSession();
        test::waitFor(session->login(QString::fromLatin1(demoEmail), QString::fromLatin1(demoPassword)));
        cachedDesk = session->dashboard()->dump();

        service->stop();
        test::waitFor(session->refresh());
        EXPECT_FALSE(session->online());
        EXPECT_FALSE(session->error().has_value()); // a desk is there to show instead
        EXPECT_EQ(session->dashboard()->dump(), cachedDesk);
    }
    // The app starts again while the service is still down.
    auto restarted = startSession();
    // Still signed in although the service cannot confirm the token: being unreachable is not
    // treated as a refusal.
    EXPECT_TRUE(restarted->isSignedIn());
    EXPECT_FALSE(restarted->online());
    ASSERT_TRUE(restarted->dashboard());
    EXPECT_EQ(restarted->dashboard()->dump(), cachedDesk);
    EXPECT_EQ((*restarted->venue())["name"], "Saffron Table, Indiranagar");
}

TEST_F(EndToEndTest, ARevokedTokenSignsOutAndEmptiesTheCache) {
    auto session = startSession();
    test::waitFor(session->login(QString::fromLatin1(demoEmail), QString::fromLatin1(demoPassword)));
    // The status is asserted first, so a revoke call that failed is not mistaken for a session
    // that ignored it.
    ASSERT_EQ(service->post("/__test/revoke", Json{{"email", demoEmail}}).status, 200);
    test::waitFor(session->refresh());
    EXPECT_FALSE(session->isSignedIn());
    // Unlike an outage, which keeps the desk and reports no error, a refused token ends the
    // session, and the user is told why.
    EXPECT_EQ(session->error(), QStringLiteral("Session expired. Log in again."));
    for (const char *key : LocalCache::sessionKeys)
        EXPECT_FALSE(test::waitFor(temp.cache->getString(QString::fromLatin1(key))).has_value()) << key;
}

} // namespace
} // namespace tavero::e2e

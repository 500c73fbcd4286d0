/*
 * Checks how the replies of the code endpoints are read: the notice shown after a code is sent,
 * and the proof returned once a code is verified. Each case parses a literal JSON reply and passes
 * it to the function under test. A missing proof must give an ApiException with a message for the
 * user, while one of the wrong type gives a TypeFailure.
 */
#include "screens/common/code_replies.h"

#include "core/failures.h"

#include <gtest/gtest.h>

namespace tavero::screens {
namespace {

Json parse(const char *text) { return Json::parse(text); }

struct NoticeCase {
    const char *reply;
    const char *notice;
};

class CodeSentNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(CodeSentNoticeTest, Says) {
    EXPECT_EQ(codeSentNotice(Json::parse(GetParam().reply)), QString::fromUtf8(GetParam().notice)) << GetParam().reply;
}

// The channel name is matched by exact case, and an unknown one falls back to the SMS text:
// "WhatsApp" and "Dev" both do, the latter even with a devCode present. An empty devCode counts as
// none, and a numeric one is shown as its digits.
INSTANTIATE_TEST_SUITE_P(Replies, CodeSentNoticeTest,
                         ::testing::Values(NoticeCase{R"({})", "Code sent by SMS."},
                                           NoticeCase{R"({"via":null})", "Code sent by SMS."},
                                           NoticeCase{R"({"via":"sms"})", "Code sent by SMS."},
                                           NoticeCase{R"({"via":"whatsapp"})", "Code sent on WhatsApp."},
                                           NoticeCase{R"({"via":"WhatsApp"})", "Code sent by SMS."},
                                           NoticeCase{R"({"via":"dev"})", "Code ready for testing."},
                                           NoticeCase{R"({"via":"dev","devCode":""})", "Code ready for testing."},
                                           NoticeCase{R"({"via":"test","devCode":"123456"})", "Dev code: 123456"},
                                           NoticeCase{R"({"via":"dev","devCode":4321})", "Dev code: 4321"},
                                           NoticeCase{R"({"via":"Dev","devCode":"1"})", "Code sent by SMS."}));

TEST(ProofTest, RefusesMissingOrEmptyAndWrongType) {
    EXPECT_EQ(proofFrom(parse(R"({"proof":"p-1"})")), QStringLiteral("p-1"));
    for (const char *reply : {R"({})", R"({"proof":""})", R"({"proof":null})"}) {
        try {
            (void)proofFrom(parse(reply));
            // Reached only if proofFrom returned. FAIL leaves the whole test, so the remaining
            // replies are not tried.
            FAIL() << reply;
        } catch (const ApiException &e) {
            EXPECT_EQ(e.message, QStringLiteral("That code could not be verified.")) << reply;
            // Zero, as the failure comes from reading the reply and not from an HTTP error status.
            EXPECT_EQ(e.statusCode, 0);
        }
    }
    // Null counts as missing above, but a number is a value of the wrong type and gets a different
    // exception.
    EXPECT_THROW((void)proofFrom(parse(R"({"proof":42})")), TypeFailure);
}

} // namespace
} // namespace tavero::screens

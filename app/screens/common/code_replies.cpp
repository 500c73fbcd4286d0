/*
 * Turns a code-sent reply into a notice and a verification reply into its proof, where only the
 * latter insists on a usable value.
 */
#include "screens/common/code_replies.h"

#include "api/payloads.h"
#include "api/text_form.h"
#include "core/failures.h"

namespace tavero::screens {

QString codeSentNotice(const Json &reply) {
    const QString via = memberText(reply, "via", QStringLiteral("sms"));
    const QString devCode = memberText(reply, "devCode");
    if (via == QLatin1String("whatsapp")) return QStringLiteral("Code sent on WhatsApp.");
    // For example, "dev" with the code "1234" gives "Dev code: 1234".
    if (via == QLatin1String("test") || via == QLatin1String("dev"))
        return devCode.isEmpty() ? QStringLiteral("Code ready for testing.") : QStringLiteral("Dev code: ") + devCode;
    // Any other `via` ends here too, not just "sms".
    return QStringLiteral("Code sent by SMS.");
}

QString proofFrom(const Json &reply) {
    const std::optional<QString> proof = payloads::optionalText(reply, "proof");
    if (!proof || proof->isEmpty()) throw ApiException(QStringLiteral("That code could not be verified."), 0);
    return *proof;
}

} // namespace tavero::screens

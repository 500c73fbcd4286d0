// Reply decoding with status, Content-Type and body together. Input: two bytes of status,
// then (when the third byte is odd) a Content-Type value up to the first newline, then the
// body. Property: a status below 400 gives a JSON object; 400 and above always ends in an
// ApiException with that status, whose message is the reply's "error" text or the default
// sentence; otherwise only FormatFailure or TypeFailure, and the same one for every status.
#include "api/reply_decoder.h"
#include "core/failures.h"
#include "fuzz_support.h"

#include <optional>

using namespace tavero;
using tavero::fuzz::check;

namespace {

enum class Outcome { Object, Format, Type, Api };

struct Decoded {
    Outcome outcome;
    Json document;
    std::optional<ApiException> api;
};

Decoded decode(int status, const std::optional<QByteArray> &contentType, const QByteArray &body) {
    try {
        return {Outcome::Object, decodeReply(status, contentType, body), std::nullopt};
    } catch (const ApiException &e) {
        return {Outcome::Api, {}, e};
    } catch (const FormatFailure &) {
        return {Outcome::Format, {}, std::nullopt};
    } catch (const TypeFailure &) {
        return {Outcome::Type, {}, std::nullopt};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const int status = 100 + ((data[0] << 8) | data[1]) % 500;
    const bool hasContentType = data[2] & 1;
    const QByteArray input = fuzz::bytes(data + 3, size - 3);
    QByteArray header;
    QByteArray body;
    std::optional<QByteArray> contentType;
    if (hasContentType && fuzz::splitAtNewline(input, header, body))
        contentType = header;
    else
        body = input;

    // The same reply as a success: what the body holds, before the status is looked at.
    const Decoded success = decode(200, contentType, body);
    check(success.outcome != Outcome::Api, "a success status never raises ApiException");
    if (success.outcome == Outcome::Object) check(success.document.is_object(), "a decoded reply is an object");

    const Decoded reply = decode(status, contentType, body);
    if (status < 400) {
        check(reply.outcome == success.outcome, "every success status decodes alike");
        if (reply.outcome == Outcome::Object)
            check(reply.document == success.document, "same document for every success status");
        return 0;
    }
    if (success.outcome != Outcome::Object) {
        check(reply.outcome == success.outcome, "a body that does not decode fails alike under an error status");
        return 0;
    }
    const auto error = success.document.find("error");
    const bool errorAbsent = error == success.document.end() || error->is_null();
    if (!errorAbsent && !error->is_string()) {
        check(reply.outcome == Outcome::Type, "an \"error\" that is not a text is a type failure");
        return 0;
    }
    check(reply.outcome == Outcome::Api, "an error status with a readable body raises ApiException");
    check(reply.api->statusCode == status, "the ApiException carries the status");
    const QString expected = errorAbsent ? QStringLiteral("Something went wrong (%1).").arg(status)
                                         : QString::fromStdString(error->get<std::string>());
    check(reply.api->message == expected, "the message is the \"error\" text or the default sentence",
          reply.api->message.toStdString());
    return 0;
}

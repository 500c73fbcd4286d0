// The media-type parser and charset decoding. Input: a Content-Type value up to the first
// newline, then body bytes. Properties: parsing gives lower-cased, non-empty type and subtype
// or a FormatFailure, and choosing the charset fails exactly when parsing does; decoding as
// Latin-1 never fails and keeps one character per byte; US-ASCII fails exactly on a byte
// above 0x7F. (UTF-8 is checked where replies are decoded: json_fast_path_fuzzer.)
#include "api/media_type.h"
#include "api/reply_decoder.h"
#include "core/failures.h"
#include "fuzz_support.h"

#include <algorithm>

using namespace tavero;
using tavero::fuzz::check;

namespace {

bool isLowerCase(const QByteArray &text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

void checkParse(const QByteArray &value) {
    bool parsed = false;
    try {
        const MediaType type = MediaType::parse(value);
        parsed = true;
        check(!type.type.isEmpty() && !type.subtype.isEmpty(), "type and subtype are not empty");
        check(isLowerCase(type.type) && isLowerCase(type.subtype), "type and subtype are lower-cased");
        for (const auto &[name, parameterValue] : type.parameters) {
            check(!name.isEmpty() && isLowerCase(name), "parameter names are lower-cased and not empty");
            check(type.parameter(name).has_value(), "every parameter can be looked up");
        }
    } catch (const FormatFailure &) {
    }
    bool charsetChosen = false;
    try {
        (void)charsetOfContentType(value);
        charsetChosen = true;
    } catch (const FormatFailure &) {
    }
    check(parsed == charsetChosen, "the charset is chosen exactly when the value parses");
}

void checkDecoding(const QByteArray &body) {
    const std::string latin1 = decodeText(body, Charset::Latin1);
    const QString latin1Text = QString::fromStdString(latin1);
    check(latin1Text.size() == body.size(), "Latin-1 keeps one character per byte");
    for (qsizetype i = 0; i < body.size(); ++i)
        check(latin1Text.at(i).unicode() == static_cast<unsigned char>(body.at(i)), "Latin-1 maps each byte to itself");

    const bool ascii = std::all_of(body.begin(), body.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    try {
        check(decodeText(body, Charset::UsAscii) == body.toStdString(), "US-ASCII text comes back unchanged");
        check(ascii, "US-ASCII refuses bytes above 0x7F");
    } catch (const FormatFailure &) {
        check(!ascii, "US-ASCII accepts plain ASCII");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    QByteArray value;
    QByteArray body;
    if (fuzz::splitAtNewline(input, value, body))
        checkParse(value);
    else
        checkParse(input);
    checkDecoding(body);
    return 0;
}

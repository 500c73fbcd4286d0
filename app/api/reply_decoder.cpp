#include "api/reply_decoder.h"

#include "api/failures.h"
#include "api/media_type.h"

#include <string_view>

namespace tavero {
namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
const char *const notJson = "The reply is not valid JSON.";

// Validates UTF-8 strictly: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const QByteArray &bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int extra;
        std::uint32_t codePoint;
        if (c < 0x80) { ++p; continue; }
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; codePoint = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; codePoint = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; codePoint = c & 0x07; }
        else return false;
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        if ((extra == 2 && codePoint < 0x800) || (extra == 3 && (codePoint < 0x10000 || codePoint > 0x10FFFF)))
            return false;
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
        p += extra + 1;
    }
    return true;
}

// Refuses documents nested deeper than we read, without recursing.
void checkNestingDepth(const std::string &text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth) throw FormatFailure("The reply is nested too deeply to read.");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

std::string decodeText(const QByteArray &body, Charset charset) {
    switch (charset) {
    case Charset::Utf8:
        if (!isValidUtf8(body)) throw FormatFailure("The reply is not valid UTF-8.");
        return body.toStdString();
    case Charset::UsAscii:
        for (const char c : body)
            if (static_cast<unsigned char>(c) > 0x7F) throw FormatFailure("The reply is not valid US-ASCII.");
        return body.toStdString();
    case Charset::Latin1:
        break;
    }
    return QString::fromLatin1(body).toStdString();
}

Json decodeReply(int status, const std::optional<QByteArray> &contentType, const QByteArray &body) {
    const std::string text = decodeText(body, charsetOfContentType(contentType));
    Json document = Json::object();
    if (!text.empty()) {
        // The JSON parser would skip a leading byte-order mark; the reply must be JSON text
        // and nothing else, so a mark is refused like any other stray character.
        if (text.starts_with(utf8ByteOrderMark)) throw FormatFailure(notJson);
        checkNestingDepth(text);
        try {
            document = Json::parse(text);
        } catch (const Json::exception &) {
            // The parser's own wording (byte offsets, token names) means nothing to a user.
            throw FormatFailure(notJson);
        }
        if (!document.is_object()) throw TypeFailure("The reply is " + kindInWords(document) + ", not an object.");
    }
    if (status < 400) return document;

    QString message = QStringLiteral("Something went wrong (%1).").arg(status);
    if (const auto it = document.find("error"); it != document.end() && !it->is_null()) {
        if (!it->is_string())
            throw TypeFailure("The reply's \"error\" is " + kindInWords(*it) + ", not a text.");
        message = QString::fromStdString(it->get_ref<const std::string &>());
    }
    throw ApiException(message, status);
}

} // namespace tavero

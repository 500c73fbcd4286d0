#include "api/reply_decoder.h"

#include "api/media_type.h"
#include "core/failures.h"
#include "core/json_text.h"

#include <simdjson.h>

#include <string_view>
#include <type_traits>

namespace tavero {
namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
const char *const notJson = "The reply is not valid JSON.";
const char *const notUtf8 = "The reply is not valid UTF-8.";

bool isValidUtf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

// The reply's JSON text as a document, refused in the reply's own words. With `padded`, the
// text is followed by jsonTextPadding readable bytes.
Json parseReplyText(std::string_view text, bool padded) {
    try {
        return padded ? parseJsonTextInPlace(text) : parseJsonText(text);
    } catch (const JsonTextRefused &refused) {
        throw FormatFailure(
            refused.reason == JsonTextRefused::Reason::TooDeep ? "The reply is nested too deeply to read." : notJson);
    }
}

// The same for a desk, which also tells whether the text is its value's dump: a text
// without room behind it is copied into some first. Dashboards come again at each refresh,
// so a large one's parser is kept for the next.
DeskDocument parseReplyDesk(std::string_view text, bool padded, bool *namesDistinct, bool *isDump) {
    try {
        if (padded) return DeskDocument::parse(text, namesDistinct, isDump, KeptParser::ForLargeTexts);
        std::string room;
        room.reserve(text.size() + jsonTextPadding);
        room.assign(text);
        return DeskDocument::parse(room, namesDistinct, isDump, KeptParser::ForLargeTexts);
    } catch (const JsonTextRefused &refused) {
        throw FormatFailure(
            refused.reason == JsonTextRefused::Reason::TooDeep ? "The reply is nested too deeply to read." : notJson);
    }
}

const Json &rootOf(const Json &document) { return document; }
const Json &rootOf(const DeskDocument &desk) { return desk.document(); }

} // namespace

std::string decodeText(const QByteArray &body, Charset charset) {
    switch (charset) {
    case Charset::Utf8:
        if (!isValidUtf8(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))))
            throw FormatFailure(notUtf8);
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

namespace {

// The reply's value as a Document (a Json, or a DeskDocument), and, for a desk, its body where
// that is the value's compact text.
template <typename Document> struct Decoded {
    Document document;
    QByteArray compactText;
};

template <typename Document>
Decoded<Document> decode(int status, const std::optional<QByteArray> &contentType, const QByteArray &body) {
    const Charset charset = charsetOfContentType(contentType);
    // UTF-8 and US-ASCII bodies are parsed in place once checked; Latin-1 ones are first
    // turned into UTF-8 text.
    std::optional<std::string> latin1Text;
    std::string_view text;
    if (charset == Charset::Utf8) {
        text = std::string_view(body.constData(), static_cast<std::size_t>(body.size()));
        if (!isValidUtf8(text)) throw FormatFailure(notUtf8);
    } else if (charset == Charset::UsAscii) {
        (void)decodeText(body, charset); // refuses a byte above 0x7F
        text = std::string_view(body.constData(), static_cast<std::size_t>(body.size()));
    } else {
        latin1Text = decodeText(body, charset);
        text = *latin1Text;
    }
    Document document;
    if constexpr (std::is_same_v<Document, Json>) document = Json::object();
    if (!text.empty()) {
        // A parser might skip a leading byte-order mark; the reply must be JSON text and
        // nothing else, so a mark is refused like any other stray character.
        if (text.starts_with(utf8ByteOrderMark)) throw FormatFailure(notJson);
        bool namesDistinct = false;
        // A body read in whole has room behind it (see https_exchange), and is parsed in place.
        const bool padded = !latin1Text && body.capacity() - body.size() >= static_cast<qsizetype>(jsonTextPadding);
        // The body is the text itself unless it was Latin-1; whether it is the desk's compact
        // text is judged beside the desk's parse.
        const bool mayKeep = status < 400 && !latin1Text;
        bool isDump = false;
        if constexpr (std::is_same_v<Document, DeskDocument>)
            document = parseReplyDesk(text, padded, &namesDistinct, &isDump);
        else
            document = parseReplyText(text, padded);
        const Json &root = rootOf(document);
        if (!root.is_object()) throw TypeFailure("The reply is " + kindInWords(root) + ", not an object.");
        if (mayKeep && namesDistinct && isDump) return {std::move(document), body};
    }
    if (status < 400) return {std::move(document), {}};

    QString message = QStringLiteral("Something went wrong (%1).").arg(status);
    const Json &root = rootOf(document);
    if (const auto it = root.find("error"); it != root.end() && !it->is_null()) {
        if (!it->is_string()) throw TypeFailure("The reply's \"error\" is " + kindInWords(*it) + ", not a text.");
        message = QString::fromStdString(it->get_ref<const std::string &>());
    }
    throw ApiException(message, status);
}

} // namespace

Json decodeReply(int status, const std::optional<QByteArray> &contentType, const QByteArray &body) {
    return decode<Json>(status, contentType, body).document;
}

DecodedDesk decodeDeskReply(int status, const std::optional<QByteArray> &contentType, const QByteArray &body) {
    Decoded<DeskDocument> decoded = decode<DeskDocument>(status, contentType, body);
    const bool isBody = !decoded.compactText.isEmpty();
    QByteArray text = isBody ? std::move(decoded.compactText) : QByteArray::fromStdString(decoded.document.dump());
    return {std::move(decoded.document), std::move(text), isBody};
}

bool mayKeepText(int status, const std::optional<QByteArray> &contentType, const QByteArray &body) {
    if (status >= 400 || body.isEmpty()) return false;
    try {
        return charsetOfContentType(contentType) == Charset::Utf8;
    } catch (const FormatFailure &) {
        return false; // the decoding refuses it
    }
}

} // namespace tavero

#include "api/reply_decoder.h"

#include "api/media_type.h"
#include "core/failures.h"
#include "core/json_text.h"
#include "core/parallel_chunks.h"

#include <simdjson.h>

#include <string_view>
#include <type_traits>

namespace tavero {
namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
const char *const notJson = "The reply is not valid JSON.";
const char *const notUtf8 = "The reply is not valid UTF-8.";
// From this size on, the scan for the compact text runs on another thread beside the parse.
constexpr std::size_t besideParseBytes = std::size_t{1} << 20;

bool isValidUtf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

// The reply's JSON text as a document, refused in the reply's own words. With `padded`, the
// text is followed by jsonTextPadding readable bytes.
Json parseReplyText(std::string_view text, bool padded, bool *namesDistinct, ArrivingJsonText *arrived) {
    try {
        return padded ? parseJsonTextInPlace(text, namesDistinct, arrived)
                      : parseJsonText(text, namesDistinct, arrived);
    } catch (const JsonTextRefused &refused) {
        throw FormatFailure(
            refused.reason == JsonTextRefused::Reason::TooDeep ? "The reply is nested too deeply to read." : notJson);
    }
}

// The same for a desk, which also tells whether the text is its value's dump: a text
// without room behind it is copied into some first.
DeskDocument parseReplyDesk(std::string_view text, bool padded, bool *namesDistinct, bool *isDump) {
    try {
        if (padded) return DeskDocument::parse(text, namesDistinct, isDump);
        std::string room;
        room.reserve(text.size() + jsonTextPadding);
        room.assign(text);
        return DeskDocument::parse(room, namesDistinct, isDump);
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

// The reply's value as a Document (a Json, or a DeskDocument), and its body where that is the
// value's compact text and `keepText` asks for it.
template <typename Document> struct Decoded {
    Document document;
    QByteArray compactText;
};

template <typename Document>
Decoded<Document> decode(int status, const std::optional<QByteArray> &contentType, const QByteArray &body,
                         bool keepText, ArrivingJsonText *arrived) {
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
        // The body is the text itself unless it was Latin-1. Whether it is the compact text is
        // a scan of its own, run beside the parse for a large body (15 ms for 19 MB).
        const bool mayKeep = status < 400 && keepText && !latin1Text;
        bool isDump = false;
        // What arrived was the body's bytes, which are the text unless it was Latin-1.
        ArrivingJsonText *const ahead = latin1Text ? nullptr : arrived;
        if constexpr (std::is_same_v<Document, DeskDocument>) {
            document = parseReplyDesk(text, padded, &namesDistinct, &isDump); // judged beside its parse
            isDump = isDump && mayKeep;
        } else {
            const auto parse = [&] {
                document = parseReplyText(text, padded, mayKeep ? &namesDistinct : nullptr, ahead);
            };
            // A text that arrived in runs was judged piece by piece on the way.
            const std::optional<bool> arrivedAsDump = mayKeep && ahead ? ahead->isDumpOfItsValue(text.size())
                                                                       : std::optional<bool>();
            if (arrivedAsDump) {
                parse();
                isDump = *arrivedAsDump;
            } else if (mayKeep && text.size() >= besideParseBytes) {
                forEachChunk(2, 1, [&](std::size_t part, std::size_t) {
                    if (part == 0)
                        isDump = isDumpOfItsValue(text);
                    else
                        parse();
                });
            } else {
                parse();
                isDump = mayKeep && namesDistinct && isDumpOfItsValue(text);
            }
        }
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
    return decode<Json>(status, contentType, body, false, nullptr).document;
}

DecodedDesk decodeDeskReply(int status, const std::optional<QByteArray> &contentType, const QByteArray &body) {
    Decoded<DeskDocument> decoded = decode<DeskDocument>(status, contentType, body, true, nullptr);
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

DecodedReply decodeReplyKeepingText(int status, const std::optional<QByteArray> &contentType, const QByteArray &body,
                                    ArrivingJsonText *arrived) {
    Decoded<Json> decoded = decode<Json>(status, contentType, body, true, arrived);
    return {std::move(decoded.document), std::move(decoded.compactText)};
}

} // namespace tavero

#include "api/reply_decoder.h"

#include "api/media_type.h"
#include "core/failures.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            codePoint = c & 0x07;
        } else
            return false;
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
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth) throw FormatFailure("The reply is nested too deeply to read.");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

const char *const tooDeep = "The reply is nested too deeply to read.";

// The JSON parser of record: nlohmann's, after the depth scan. Its verdict on any text is
// the rule; the fast path below must agree with it on every text it accepts.
Json parseExactly(const std::string &text) {
    checkNestingDepth(text);
    try {
        return Json::parse(text);
    } catch (const Json::exception &) {
        // The parser's own wording (byte offsets, token names) means nothing to a user.
        throw FormatFailure(notJson);
    }
}

// The fast path leaves a text to the exact parser when it cannot build the same document.
struct NotHandled {};

// A simdjson DOM value as the document nlohmann's parser would build from the same text:
// members in document order, a repeated member name keeping its first place and its last
// value, a non-negative integer unsigned, a negative one signed.
Json toJson(simdjson::dom::element value, int depth) {
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
    case Type::OBJECT: {
        if (++depth > maxJsonDepth) throw FormatFailure(tooDeep);
        const simdjson::dom::object members = value.get_object().value_unsafe();
        Json object(Json::value_t::object);
        auto &map = object.get_ref<Json::object_t &>();
        map.reserve(members.size());
        for (const auto field : members) {
            const std::string_view key = field.key;
            Json member = toJson(field.value, depth);
            auto found = std::find_if(map.begin(), map.end(), [&](const auto &entry) { return entry.first == key; });
            if (found == map.end())
                map.emplace_back(std::string(key), std::move(member));
            else
                found->second = std::move(member);
        }
        return object;
    }
    case Type::ARRAY: {
        if (++depth > maxJsonDepth) throw FormatFailure(tooDeep);
        const simdjson::dom::array items = value.get_array().value_unsafe();
        Json array(Json::value_t::array);
        auto &list = array.get_ref<Json::array_t &>();
        list.reserve(items.size());
        for (const auto item : items)
            list.push_back(toJson(item, depth));
        return array;
    }
    case Type::STRING:
        return Json(std::string(value.get_string().value_unsafe()));
    case Type::INT64: {
        const std::int64_t number = value.get_int64().value_unsafe();
        if (number >= 0) return Json(static_cast<std::uint64_t>(number));
        return Json(number);
    }
    case Type::UINT64:
        return Json(value.get_uint64().value_unsafe());
    case Type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        // "-0" is an integer to nlohmann and a double here; "-0.0" a double to both.
        if (number == 0 && std::signbit(number)) throw NotHandled{};
        return Json(number);
    }
    case Type::BOOL:
        return Json(value.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        return Json(nullptr);
    }
    throw NotHandled{};
}

// Parses the text into the document; refuses what the exact parser refuses, with the same
// failure. simdjson (about 1 GB/s) builds the document when it can; any text it refuses
// or cannot represent identically (integers beyond 64 bits, numbers out of range, a
// negative zero) goes to the exact parser, which gives the verdict and its failure.
Json parseDocument(const char *data, std::size_t size, const std::function<std::string()> &text) {
    // A parser per reply: its buffers are several times the reply's size, too much to keep
    // between the replies of a large desk.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(data, size, true).get(root) == simdjson::SUCCESS) {
        try {
            return toJson(root, 0);
        } catch (const NotHandled &) {
        }
    }
    return parseExactly(text());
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
    const Charset charset = charsetOfContentType(contentType);
    // UTF-8 and US-ASCII bodies are parsed in place once checked; Latin-1 ones are first
    // turned into UTF-8 text.
    std::optional<std::string> latin1Text;
    std::string_view text;
    if (charset == Charset::Utf8) {
        if (!simdjson::validate_utf8(body.constData(), static_cast<std::size_t>(body.size())))
            throw FormatFailure("The reply is not valid UTF-8.");
        text = std::string_view(body.constData(), static_cast<std::size_t>(body.size()));
    } else if (charset == Charset::UsAscii) {
        (void)decodeText(body, charset); // refuses a byte above 0x7F
        text = std::string_view(body.constData(), static_cast<std::size_t>(body.size()));
    } else {
        latin1Text = decodeText(body, charset);
        text = *latin1Text;
    }
    Json document = Json::object();
    if (!text.empty()) {
        // A parser might skip a leading byte-order mark; the reply must be JSON text and
        // nothing else, so a mark is refused like any other stray character.
        if (text.starts_with(utf8ByteOrderMark)) throw FormatFailure(notJson);
        document = parseDocument(text.data(), text.size(), [&] { return std::string(text); });
        if (!document.is_object()) throw TypeFailure("The reply is " + kindInWords(document) + ", not an object.");
    }
    if (status < 400) return document;

    QString message = QStringLiteral("Something went wrong (%1).").arg(status);
    if (const auto it = document.find("error"); it != document.end() && !it->is_null()) {
        if (!it->is_string()) throw TypeFailure("The reply's \"error\" is " + kindInWords(*it) + ", not a text.");
        message = QString::fromStdString(it->get_ref<const std::string &>());
    }
    throw ApiException(message, status);
}

} // namespace tavero

#include "core/json_text.h"

#include "core/job_threads.h"
#include "core/parallel_chunks.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavero {

JsonTextRefused::JsonTextRefused(Reason why)
    : FormatFailure(why == Reason::TooDeep ? "The JSON text is nested too deeply to read." : "The text is not JSON."),
      reason(why) {}

namespace {

using Reason = JsonTextRefused::Reason;

// Whether arrays and objects in the text open deeper than we read; a scan of the bytes, so
// that a text too deep for any parser is refused without one.
bool nestedTooDeeply(std::string_view text) {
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
            if (++depth > maxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The simdjson value cannot be built exactly as nlohmann would: the text goes to the exact parser.
struct NotHandled {};

// Objects up to this many members find a repeated name by looking through the members built
// so far (no allocation); wider ones through a hash of the names, so that building stays
// linear in the members.
constexpr std::size_t linearSearchMembers = 16;

// Arrays at least this long are built and freed by several threads, in chunks of this many.
constexpr std::size_t parallelElements = 2048;
constexpr std::size_t elementsPerChunk = 512;

// Builds the document from nlohmann's parser's events, as its own builder does (a repeated
// name keeps its first place and takes the last value), but finds the members of a wide
// object through a hash of their names: its own builder looks each name up member by member.
class ExactBuilder {
public:
    explicit ExactBuilder(Json &document) : m_document(document) {}

    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(number_integer_t value) { return place(value); }
    bool number_unsigned(number_unsigned_t value) { return place(value); }
    bool number_float(number_float_t value, const string_t &) { return place(value); }
    bool string(string_t &value) { return place(std::move(value)); }
    bool binary(binary_t &) { return false; } // JSON text holds none
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t &name) {
        Open &object = m_open.back();
        auto &map = object.value->get_ref<Json::object_t &>();
        if (object.places.empty() && map.size() < linearSearchMembers) {
            const auto found = std::find_if(map.begin(), map.end(),
                                            [&](const auto &entry) { return entry.first == name; });
            if (found != map.end()) {
                m_member = &found->second;
                return true;
            }
        } else {
            if (object.places.empty())
                for (std::size_t i = 0; i < map.size(); ++i)
                    object.places.emplace((map.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
            const auto [place, isNew] = object.places.try_emplace(name, map.size());
            if (!isNew) {
                m_member = &(map.begin() + static_cast<std::ptrdiff_t>(place->second))->second;
                return true;
            }
        }
        m_member = &map.emplace_back(std::move(name), nullptr).second;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    // An array or object still open; it is the last value of the one before it, which gains
    // nothing until it closes, so the pointer stays valid.
    struct Open {
        Json *value;
        std::unordered_map<std::string, std::size_t> places; // a wide object's names
    };

    // Where the next value goes: the root, the next element of an array, the member named last.
    Json &slot() {
        if (m_open.empty()) return m_document;
        Json &container = *m_open.back().value;
        if (container.is_array()) return container.get_ref<Json::array_t &>().emplace_back();
        return *m_member;
    }
    template <typename Value> bool place(Value &&value) {
        slot() = std::forward<Value>(value);
        return true;
    }
    bool open(Json::value_t type) {
        if (m_open.size() >= static_cast<std::size_t>(maxJsonDepth)) throw JsonTextRefused(Reason::TooDeep);
        Json &value = slot();
        value = Json(type);
        m_open.push_back({&value, {}});
        return true;
    }
    bool close() {
        m_open.pop_back();
        return true;
    }

    Json &m_document;
    std::vector<Open> m_open;
    Json *m_member = nullptr;
};

// nlohmann's parser, after the depth scan: its verdict on any text is the rule, but for one
// thing: it takes a NUL byte for the end of the text and ignores whatever follows, where
// JSON text holds no NUL byte at all (one in a text is written \u0000).
Json parseExactly(std::string_view text) {
    if (nestedTooDeeply(text)) throw JsonTextRefused(Reason::TooDeep);
    if (text.find('\0') != std::string_view::npos) throw JsonTextRefused(Reason::NotJson);
    Json document;
    ExactBuilder builder(document);
    if (!Json::sax_parse(text.data(), text.data() + text.size(), &builder)) throw JsonTextRefused(Reason::NotJson);
    return document;
}

// Writes a value from simdjson's DOM as nlohmann's dump() writes it (no whitespace; in a text
// only quotation marks, backslashes and control characters escaped, the latter in its short
// forms or as lower-case \u00XX): the text a kept array's element is held as.
class CompactWriter {
public:
    // Appends to `out`; what was written is there once the writer is gone.
    CompactWriter(std::string &out, std::atomic<bool> &repeatedName)
        : m_out(out), m_length(out.size()), m_repeatedName(repeatedName) {}
    ~CompactWriter() { m_out.resize(m_length); }
    CompactWriter(const CompactWriter &) = delete;
    CompactWriter &operator=(const CompactWriter &) = delete;

    // The length written so far (the text's size once the writer is gone).
    [[nodiscard]] std::size_t length() const { return m_length; }
    // Drops what was written from `length` on.
    void rewind(std::size_t length) { m_length = length; }
    void append(std::string_view text) {
        char *at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        m_length += text.size();
    }

    void write(simdjson::dom::element value, int depth) {
        using Type = simdjson::dom::element_type;
        switch (value.type()) {
        case Type::OBJECT: {
            if (++depth > maxJsonDepth) throw JsonTextRefused(Reason::TooDeep);
            const simdjson::dom::object members = value.get_object().value_unsafe();
            noteRepeatedNames(members);
            put('{');
            bool first = true;
            for (const simdjson::dom::key_value_pair field : members) {
                if (!std::exchange(first, false)) put(',');
                writeString(field.key);
                put(':');
                write(field.value, depth);
            }
            put('}');
            return;
        }
        case Type::ARRAY: {
            if (++depth > maxJsonDepth) throw JsonTextRefused(Reason::TooDeep);
            put('[');
            bool first = true;
            const simdjson::dom::array items = value.get_array().value_unsafe();
            for (const simdjson::dom::element item : items) {
                if (!std::exchange(first, false)) put(',');
                write(item, depth);
            }
            put(']');
            return;
        }
        case Type::STRING:
            writeString(value.get_string().value_unsafe());
            return;
        case Type::INT64:
            writeNumber(value.get_int64().value_unsafe());
            return;
        case Type::UINT64:
            writeNumber(value.get_uint64().value_unsafe());
            return;
        case Type::DOUBLE: {
            const double number = value.get_double().value_unsafe();
            if (number == 0 && std::signbit(number)) throw NotHandled{}; // "-0": see DocumentBuilder
            append(Json(number).dump()); // nlohmann's own form of a fraction (rare in a desk)
            return;
        }
        case Type::BOOL:
            append(value.get_bool().value_unsafe() ? "true" : "false");
            return;
        case Type::NULL_VALUE:
            append("null");
            return;
        }
        throw NotHandled{};
    }

private:
    // Room for `bytes` more after what was written; the text grows by doubling.
    char *room(std::size_t bytes) {
        if (m_out.size() - m_length < bytes) m_out.resize(std::max(m_out.size() * 2, m_length + bytes + 4096));
        return m_out.data() + m_length;
    }
    void put(char c) {
        *room(1) = c;
        ++m_length;
    }

    template <typename Number> void writeNumber(Number number) {
        char *at = room(24);
        m_length = static_cast<std::size_t>(std::to_chars(at, at + 24, number).ptr - m_out.data());
    }

    void writeString(std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        char *at = room(text.size() * 6 + 2); // each byte escaped as \u00XX at most
        char *const start = at;
        *at++ = '"';
        for (const char byte : text) {
            const auto c = static_cast<unsigned char>(byte);
            if (c >= 0x20 && c != '"' && c != '\\') {
                *at++ = byte;
                continue;
            }
            *at++ = '\\';
            switch (c) {
            case '"':
            case '\\':
                *at++ = byte;
                break;
            case '\b':
                *at++ = 'b';
                break;
            case '\f':
                *at++ = 'f';
                break;
            case '\n':
                *at++ = 'n';
                break;
            case '\r':
                *at++ = 'r';
                break;
            case '\t':
                *at++ = 't';
                break;
            default:
                *at++ = 'u';
                *at++ = '0';
                *at++ = '0';
                *at++ = hex[c >> 4U];
                *at++ = hex[c & 0xFU];
            }
        }
        *at++ = '"';
        m_length += static_cast<std::size_t>(at - start);
    }

public:
    // Whether an object written since the last call repeated a name: its text is then not its
    // value's dump (nlohmann keeps one member of a name), and the caller writes that instead.
    bool tookRepeatedName() { return std::exchange(m_repeatedHere, false); }

private:
    void noteRepeatedNames(simdjson::dom::object members) {
        std::vector<std::string_view> &names = m_names;
        names.clear();
        for (const simdjson::dom::key_value_pair field : members)
            names.push_back(field.key);
        if (names.size() <= linearSearchMembers) {
            for (std::size_t i = 1; i < names.size(); ++i)
                if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) !=
                    names.begin() + static_cast<std::ptrdiff_t>(i))
                    m_repeatedHere = true;
        } else {
            std::sort(names.begin(), names.end());
            if (std::adjacent_find(names.begin(), names.end()) != names.end()) m_repeatedHere = true;
        }
        if (m_repeatedHere) m_repeatedName.store(true, std::memory_order_relaxed);
    }

    std::string &m_out; // sized ahead of what is written
    std::size_t m_length;
    std::atomic<bool> &m_repeatedName;
    std::vector<std::string_view> m_names; // reused from object to object
    bool m_repeatedHere = false;
};

// Which of `places` the members `names` (from the root down) are, if any.
std::optional<std::size_t> placeOf(std::span<const JsonPlace> places, const std::vector<std::string_view> &names) {
    for (std::size_t i = 0; i < places.size(); ++i)
        if (std::equal(places[i].begin(), places[i].end(), names.begin(), names.end())) return i;
    return std::nullopt;
}

// The arrays a parse keeps as text (parseJsonTextKeepingArrays), as it finds them.
struct KeptArrays {
    std::span<const JsonPlace> places;
    JsonWithKeptArrays &result;
    // Each place's last array as simdjson read it, and how deep its elements lie: written
    // once the parse is over, or taken from the text as it lies (see takeAsTheyLie).
    struct Found {
        simdjson::dom::array items;
        int depth;
    };
    std::vector<std::optional<Found>> found = std::vector<std::optional<Found>>(places.size());

    [[nodiscard]] std::optional<std::size_t> placeOf(const std::vector<std::string_view> &names) const {
        return tavero::placeOf(places, names);
    }
};

// Replies and stored values are far below 4 GiB (see maxReplyBodyBytes); a larger run of
// texts could not be held in the spans.
std::uint32_t spanBound(std::size_t offset) {
    if (offset > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("kept texts too large");
    return static_cast<std::uint32_t>(offset);
}

// Builds the document from simdjson's DOM in place: each value is constructed where it
// ends up, arrays and objects reserved at their final size.
class DocumentBuilder {
public:
    // `repeatedName` is set when an object repeats a name; the builders of one text share it.
    // With `kept`, the arrays at its places are kept as text instead of being built.
    explicit DocumentBuilder(std::atomic<bool> &repeatedName, KeptArrays *kept = nullptr)
        : m_repeatedName(repeatedName), m_kept(kept) {}

    void build(simdjson::dom::element value, Json &out, int depth) {
        using Type = simdjson::dom::element_type;
        switch (value.type()) {
        case Type::OBJECT:
            if (++depth > maxJsonDepth) throw JsonTextRefused(Reason::TooDeep);
            buildObject(value.get_object().value_unsafe(), out, depth);
            return;
        case Type::ARRAY: {
            if (++depth > maxJsonDepth) throw JsonTextRefused(Reason::TooDeep);
            const simdjson::dom::array items = value.get_array().value_unsafe();
            out = Json(Json::value_t::array);
            if (m_kept && m_onObjectPath) {
                if (const auto place = m_kept->placeOf(m_names)) {
                    keepAsText(items, *place, depth);
                    return;
                }
            }
            auto &list = out.get_ref<Json::array_t &>();
            const bool onObjectPath = std::exchange(m_onObjectPath, false);
            if (items.size() >= parallelElements) {
                buildInParallel(items, list, depth);
            } else {
                list.reserve(items.size());
                for (const simdjson::dom::element item : items)
                    build(item, list.emplace_back(), depth);
            }
            m_onObjectPath = onObjectPath;
            return;
        }
        case Type::STRING: {
            const std::string_view text = value.get_string().value_unsafe();
            out = Json(Json::value_t::string);
            out.get_ref<Json::string_t &>().assign(text.data(), text.size());
            return;
        }
        case Type::INT64: {
            const std::int64_t number = value.get_int64().value_unsafe();
            if (number >= 0)
                out = static_cast<std::uint64_t>(number);
            else
                out = number;
            return;
        }
        case Type::UINT64:
            out = value.get_uint64().value_unsafe();
            return;
        case Type::DOUBLE: {
            const double number = value.get_double().value_unsafe();
            // "-0" is an integer to nlohmann and a double here; "-0.0" a double to both.
            if (number == 0 && std::signbit(number)) throw NotHandled{};
            out = number;
            return;
        }
        case Type::BOOL:
            out = value.get_bool().value_unsafe();
            return;
        case Type::NULL_VALUE:
            out = nullptr; // also over the earlier value of a repeated name
            return;
        }
        throw NotHandled{};
    }

private:
    // The array at kept place `place`, to be kept once the parse is over; a repeated name's
    // later array replaces an earlier one's.
    void keepAsText(simdjson::dom::array items, std::size_t place, int depth) {
        m_kept->found[place] = KeptArrays::Found{items, depth};
        m_kept->result.arrays[place].emplace();
    }

public:
    // The elements of `items`, `depth` containers deep, written as text. A long array is
    // written by several threads, a run of elements each; each run stays where its thread
    // wrote it.
    JsonWithKeptArrays::Kept writeKept(simdjson::dom::array items, int depth) {
        using Kept = JsonWithKeptArrays::Kept;
        std::vector<simdjson::dom::element> elements;
        elements.reserve(items.size());
        for (const simdjson::dom::element item : items)
            elements.push_back(item);
        const std::size_t count = elements.size();
        Kept kept;
        kept.runs.resize((count + Kept::runLength - 1) / Kept::runLength);
        kept.spans.resize(count);
        const auto writeRun = [&](std::size_t first, std::size_t end) {
            std::string &run = kept.runs[first / Kept::runLength];
            {
                CompactWriter writer(run, m_repeatedName);
                for (std::size_t i = first; i < end; ++i) {
                    const std::size_t begin = writer.length();
                    writer.write(elements[i], depth);
                    if (writer.tookRepeatedName()) { // rare: the element as nlohmann reads it, written out
                        writer.rewind(begin);
                        Json value;
                        DocumentBuilder(m_repeatedName).build(elements[i], value, depth);
                        writer.append(value.dump());
                    }
                    kept.spans[i] = {spanBound(begin), spanBound(writer.length() - begin)};
                }
            }
            run.shrink_to_fit(); // what the writer had ahead goes back to this thread's heap
        };
        if (count >= parallelElements)
            forEachChunk(count, Kept::runLength, writeRun);
        else
            for (std::size_t first = 0; first < count; first += Kept::runLength)
                writeRun(first, std::min(count, first + Kept::runLength));
        return kept;
    }

private:
    // A long array (a desk's bills or tickets) is built by several threads, each element in
    // its own place: building the document, one allocation per value, takes several times
    // as long as simdjson's parse, and the elements do not depend on each other.
    void buildInParallel(simdjson::dom::array items, Json::array_t &list, int depth) {
        std::vector<simdjson::dom::element> elements;
        elements.reserve(items.size());
        for (const simdjson::dom::element item : items)
            elements.push_back(item);
        list.resize(elements.size());
        forEachChunk(elements.size(), elementsPerChunk, [&](std::size_t from, std::size_t end) {
            DocumentBuilder builder(m_repeatedName);
            for (std::size_t i = from; i < end; ++i)
                builder.build(elements[i], list[i], depth);
        });
    }

    void buildObject(simdjson::dom::object members, Json &out, int depth) {
        out = Json(Json::value_t::object);
        auto &map = out.get_ref<Json::object_t &>();
        const std::size_t count = members.size();
        map.reserve(count);
        if (count <= linearSearchMembers) {
            for (const simdjson::dom::key_value_pair field : members) {
                const std::string_view key = field.key;
                const auto found = std::find_if(map.begin(), map.end(),
                                                [&](const auto &entry) { return entry.first == key; });
                if (found != map.end()) m_repeatedName.store(true, std::memory_order_relaxed);
                const bool named = enterMember(key);
                build(field.value, found == map.end() ? appendMember(map, key) : found->second, depth);
                if (named) m_names.pop_back();
            }
            return;
        }
        // The names stay in simdjson's buffer for as long as the document is being built.
        std::unordered_map<std::string_view, std::size_t> places;
        places.reserve(count);
        for (const simdjson::dom::key_value_pair field : members) {
            const std::string_view key = field.key;
            const auto [place, isNew] = places.try_emplace(key, map.size());
            if (!isNew) m_repeatedName.store(true, std::memory_order_relaxed);
            const bool named = enterMember(key);
            build(field.value,
                  isNew ? appendMember(map, key) : (map.begin() + static_cast<std::ptrdiff_t>(place->second))->second,
                  depth);
            if (named) m_names.pop_back();
        }
    }

    // Notes the name of the member about to be built while kept places are looked for on the
    // object path; true when it was noted (and is to be dropped after the member).
    bool enterMember(std::string_view key) {
        if (!m_kept || !m_onObjectPath) return false;
        m_names.push_back(key);
        return true;
    }

    // A new member named `key`, null until it is built; a repeated name's earlier value is
    // replaced where it stands.
    static Json &appendMember(Json::object_t &map, std::string_view key) {
        return map
            .emplace_back(std::piecewise_construct, std::forward_as_tuple(key.data(), key.size()),
                          std::forward_as_tuple())
            .second;
    }

    std::atomic<bool> &m_repeatedName;
    KeptArrays *m_kept;
    std::vector<std::string_view> m_names; // on the object path, with m_kept: the members above
    // While the value being built hangs from objects alone (where kept arrays are looked for).
    bool m_onObjectPath = true;
};

} // namespace

namespace {

// Calls `visit` with each long array of `document` (a Json or a const Json). Only objects are
// searched: a document's long arrays hang from its members (a desk's bills), and the search
// stays at the few values above them.
template <typename Document, typename Visit> void forEachLongArray(Document &document, Visit visit) {
    std::vector<Document *> pending{&document};
    while (!pending.empty()) {
        Document &value = *pending.back();
        pending.pop_back();
        if (value.is_object()) {
            for (auto &member : value.items())
                if (member.value().is_structured()) pending.push_back(&member.value());
        } else if (value.is_array() && value.size() >= parallelElements) {
            visit(value);
        }
    }
}

// Empties `value` from the leaves up. nlohmann frees a container by first moving all its
// values into a list of its own, an allocation and a move per value, and a desk's every bill,
// ticket and ticket line is such a container; one emptied first is freed without that.
// Below the depth the parser reads (a value built in code may nest deeper), nlohmann's own
// freeing, which needs no stack, takes over.
void freeFromTheLeaves(Json &value, int depth = 0) {
    if (value.is_structured() && depth < maxJsonDepth) {
        if (value.is_array()) {
            auto &list = value.get_ref<Json::array_t &>();
            for (Json &element : list)
                if (element.is_structured()) freeFromTheLeaves(element, depth + 1);
            list.clear();
        } else {
            auto &map = value.get_ref<Json::object_t &>();
            for (auto &member : map)
                if (member.second.is_structured()) freeFromTheLeaves(member.second, depth + 1);
            map.clear();
        }
    }
    value = Json();
}

} // namespace

void freeInParallel(Json &document) {
    forEachLongArray(document, [](Json &array) {
        auto &list = array.get_ref<Json::array_t &>();
        // The caller may be waited for; its helpers never are, so they are idle threads.
        forEachChunk(
            list.size(), elementsPerChunk,
            [&](std::size_t first, std::size_t end) {
                for (std::size_t i = first; i < end; ++i)
                    freeFromTheLeaves(list[i]);
            },
            JobThreads::idle());
    });
    freeFromTheLeaves(document);
}

std::size_t longArrayElements(const Json &document) {
    std::size_t elements = 0;
    forEachLongArray(document, [&](const Json &array) { elements += array.size(); });
    return elements;
}

std::shared_ptr<const Json> sharedDocument(Json document) {
    // Made writable and shared read-only, so that the last holder may take it apart.
    return {new Json(std::move(document)), [](const Json *shared) {
                auto *owned = const_cast<Json *>(shared);
                freeInParallel(*owned);
                delete owned;
            }};
}

namespace {

// simdjson's document from `text` through `parser`, then the ordered document from that;
// nothing when simdjson refuses the text or cannot represent it as nlohmann would.
// With `padded`, the text is followed by jsonTextPadding readable bytes and is parsed where it
// lies; otherwise the parser copies it into a padded buffer of its own first.
std::optional<Json> parseThrough(simdjson::dom::parser &parser, std::string_view text, bool padded,
                                 bool *namesDistinct) {
    static_assert(jsonTextPadding >= simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size(), !padded).get(root) != simdjson::SUCCESS) return std::nullopt;
    try {
        Json document;
        std::atomic<bool> repeatedName{false};
        DocumentBuilder(repeatedName).build(root, document, 0);
        if (namesDistinct) *namesDistinct = !repeatedName.load();
        return document;
    } catch (const NotHandled &) {
        return std::nullopt;
    }
}

// One parser is kept for texts up to this size, its buffers (several times the text) reused:
// making them anew costs more than parsing a small value, and faulting in fresh ones for a
// desk of 10,000 bills (2 MB) takes longer than its parse. Larger texts get a parser of their
// own, whose buffers go with it: keeping them would keep a desk of 100,000 bills' hundred MB.
constexpr std::size_t keptParserTextBytes = std::size_t{4} << 20;

std::mutex keptParserInUse;
simdjson::dom::parser &keptParser() {
    static simdjson::dom::parser parser;
    return parser;
}

Json parseText(std::string_view text, bool padded, bool *namesDistinct) {
    if (namesDistinct) *namesDistinct = false;
    std::optional<Json> document;
    std::unique_lock kept(keptParserInUse, std::defer_lock);
    if (text.size() <= keptParserTextBytes && kept.try_lock()) {
        document = parseThrough(keptParser(), text, padded, namesDistinct);
        kept.unlock();
    } else {
        simdjson::dom::parser own; // the kept one is busy on another thread, or too small
        document = parseThrough(own, text, padded, namesDistinct);
    }
    if (document) return std::move(*document);
    if (namesDistinct) *namesDistinct = false;
    return parseExactly(text);
}

} // namespace

Json parseJsonText(std::string_view text, bool *namesDistinct) { return parseText(text, false, namesDistinct); }

Json parseJsonTextInPlace(std::string_view paddedText, bool *namesDistinct) {
    return parseText(paddedText, true, namesDistinct);
}

namespace {

// The value at `place` in `document`, or null where there is none.
Json *valueAt(Json &document, JsonPlace place) {
    Json *value = &document;
    for (const std::string_view name : place) {
        if (!value->is_object()) return nullptr;
        const auto it = value->find(name);
        if (it == value->end()) return nullptr;
        value = &*it;
    }
    return value;
}

} // namespace

JsonWithKeptArrays keepArrays(Json document, std::span<const JsonPlace> places) {
    using Kept = JsonWithKeptArrays::Kept;
    JsonWithKeptArrays result{std::move(document), {}};
    result.arrays.resize(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        Json *array = valueAt(result.document, places[i]);
        if (!array || !array->is_array()) continue;
        Kept kept;
        kept.spans.reserve(array->size());
        for (const Json &element : *array) {
            if (kept.spans.size() % Kept::runLength == 0) kept.runs.emplace_back();
            std::string &run = kept.runs.back();
            const std::size_t begin = run.size();
            run += element.dump();
            kept.spans.push_back({spanBound(begin), spanBound(run.size() - begin)});
        }
        freeInParallel(*array);
        *array = Json::array();
        result.arrays[i] = std::move(kept);
    }
    return result;
}

namespace {

// Per place, the texts of the elements of its last array as they lie in the text.
using Slices = std::vector<std::optional<std::vector<std::string_view>>>;

bool collectSlices(simdjson::ondemand::value value, std::vector<std::string_view> &elements) {
    using Type = simdjson::ondemand::json_type;
    simdjson::ondemand::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) return false;
    elements.clear();
    for (auto item : array) {
        simdjson::ondemand::value element;
        Type type{};
        if (item.get(element) != simdjson::SUCCESS || element.type().get(type) != simdjson::SUCCESS) return false;
        std::string_view text;
        simdjson::error_code error = simdjson::SUCCESS;
        if (type == Type::object) {
            simdjson::ondemand::object object;
            error = element.get_object().get(object);
            if (!error) error = object.raw_json().get(text);
        } else if (type == Type::array) {
            simdjson::ondemand::array inner;
            error = element.get_array().get(inner);
            if (!error) error = inner.raw_json().get(text);
        } else {
            text = element.raw_json_token();
        }
        if (error) return false;
        elements.push_back(text);
    }
    return true;
}

bool walkForSlices(simdjson::ondemand::object object, std::span<const JsonPlace> places, std::size_t deepest,
                   std::vector<std::string_view> &names, Slices &slices) {
    using Type = simdjson::ondemand::json_type;
    for (auto member : object) {
        simdjson::ondemand::field field;
        std::string_view name;
        if (std::move(member).get(field) != simdjson::SUCCESS || field.unescaped_key().get(name) != simdjson::SUCCESS)
            return false;
        simdjson::ondemand::value value = field.value();
        Type type{};
        if (value.type().get(type) != simdjson::SUCCESS) return false;
        names.push_back(name);
        bool ok = true;
        if (type == Type::object && names.size() < deepest) {
            simdjson::ondemand::object inner;
            ok = value.get_object().get(inner) == simdjson::SUCCESS &&
                 walkForSlices(inner, places, deepest, names, slices);
        } else if (type == Type::array) {
            if (const auto place = placeOf(places, names)) {
                auto &elements = slices[*place].emplace();
                ok = collectSlices(value, elements);
            }
        }
        names.pop_back();
        if (!ok) return false;
    }
    return true;
}

// Where the elements of the arrays at `places` lie in `paddedText`, a text that simdjson's DOM
// accepts, found by its on-demand parser, which reads no deeper than the members on the way
// to them; nothing where it cannot tell (a root that is not an object).
std::optional<Slices> elementSlices(std::string_view paddedText, std::span<const JsonPlace> places) {
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    simdjson::ondemand::object root;
    if (parser.iterate(paddedText.data(), paddedText.size(), paddedText.size() + jsonTextPadding).get(document) !=
            simdjson::SUCCESS ||
        document.get_object().get(root) != simdjson::SUCCESS)
        return std::nullopt;
    std::size_t deepest = 0;
    for (const JsonPlace place : places)
        deepest = std::max(deepest, place.size());
    Slices slices(places.size());
    std::vector<std::string_view> names;
    if (!walkForSlices(root, places, deepest, names, slices)) return std::nullopt;
    return slices;
}

// The elements as they lie in the text, copied into one run.
JsonWithKeptArrays::Kept takeAsTheyLie(const std::vector<std::string_view> &elements) {
    JsonWithKeptArrays::Kept kept;
    kept.elementsPerRun = std::numeric_limits<std::size_t>::max();
    kept.spans.reserve(elements.size());
    if (elements.empty()) return kept;
    const char *first = elements.front().data();
    const char *end = elements.back().data() + elements.back().size();
    std::string &run = kept.runs.emplace_back(first, static_cast<std::size_t>(end - first));
    (void)run;
    for (const std::string_view element : elements)
        kept.spans.push_back({spanBound(static_cast<std::size_t>(element.data() - first)), spanBound(element.size())});
    return kept;
}

// The parser kept for large texts that come again (a session's refreshes), when asked for.
std::mutex keptLargeParserInUse;
simdjson::dom::parser &keptLargeParser() {
    static simdjson::dom::parser parser;
    return parser;
}

// The kept parser, or the large one where `largeKept` asks for it, or one of the caller's own
// when the one to take is busy or the text is large, refusing any text nested deeper than the
// application reads. simdjson takes a chain of as many arrays and objects as its maximum depth
// when the innermost is empty, and one fewer otherwise, so at maxJsonDepth it refuses every
// deeper text (and a few that are not, which the exact parser then reads).
template <typename Parse> auto withParser(std::size_t textSize, KeptParser largeKept, Parse parse) {
    const auto limited = [](simdjson::dom::parser &parser) {
        return parser.max_depth() == std::size_t{maxJsonDepth} ||
               parser.allocate(std::max<std::size_t>(parser.capacity(), 4096), std::size_t{maxJsonDepth}) ==
                   simdjson::SUCCESS;
    };
    const bool small = textSize <= keptParserTextBytes;
    std::unique_lock kept(small ? keptParserInUse : keptLargeParserInUse, std::defer_lock);
    simdjson::dom::parser &keptOne = small ? keptParser() : keptLargeParser();
    if ((small || largeKept == KeptParser::ForLargeTexts) && kept.try_lock() && limited(keptOne)) return parse(keptOne);
    if (kept.owns_lock()) kept.unlock();
    simdjson::dom::parser own;
    if (!limited(own)) throw std::bad_alloc();
    return parse(own);
}

} // namespace

JsonWithKeptArrays parseJsonTextKeepingArrays(std::string_view paddedText, std::span<const JsonPlace> places,
                                              bool *namesDistinct, bool *isDump, KeptParser largeKept) {
    if (namesDistinct) *namesDistinct = false;
    bool textIsDump = false;
    const auto parse = [&](simdjson::dom::parser &parser) -> std::optional<JsonWithKeptArrays> {
        JsonWithKeptArrays result;
        result.arrays.resize(places.size());
        KeptArrays kept{places, result};
        std::atomic<bool> repeatedName{false};
        DocumentBuilder builder(repeatedName, &kept);
        bool parsed = false;
        std::optional<Slices> slices;
        try {
            // Beside simdjson's parse and the document's building: whether the text is its
            // value's dump, and where the kept elements lie in it (taken when it is).
            forEachChunk(3, 1, [&](std::size_t part, std::size_t) {
                if (part == 1) {
                    textIsDump = isDumpOfItsValue(paddedText);
                    return;
                }
                if (part == 2) {
                    slices = elementSlices(paddedText, places);
                    return;
                }
                simdjson::dom::element root;
                if (parser.parse(paddedText.data(), paddedText.size(), false).get(root) != simdjson::SUCCESS) return;
                builder.build(root, result.document, 0);
                parsed = true;
            });
        } catch (const NotHandled &) {
            return std::nullopt;
        }
        if (!parsed) return std::nullopt;
        for (std::size_t i = 0; i < places.size(); ++i) {
            // A kept array that a repeated name's later value replaced is no longer there.
            const Json *array = valueAt(result.document, places[i]);
            if (!array || !array->is_array() || !array->empty() || !kept.found[i]) {
                result.arrays[i].reset();
                continue;
            }
            const KeptArrays::Found &found = *kept.found[i];
            if (textIsDump && slices && (*slices)[i] && (*slices)[i]->size() == found.items.size())
                result.arrays[i] = takeAsTheyLie(*(*slices)[i]);
            else
                result.arrays[i] = builder.writeKept(found.items, found.depth);
        }
        if (namesDistinct) *namesDistinct = !repeatedName.load();
        return result;
    };
    std::optional<JsonWithKeptArrays> result = withParser(paddedText.size(), largeKept, parse);
    if (isDump) *isDump = textIsDump;
    if (result) return std::move(*result);
    if (namesDistinct) *namesDistinct = false;
    if (isDump) *isDump = isDumpOfItsValue(paddedText);
    return keepArrays(parseExactly(paddedText), places);
}

bool isDumpOfItsValue(std::string_view text) {
    // Without a backslash, a string ends at the next quotation mark, and holds nothing that
    // the dump escapes (a quotation mark, a backslash, a control character: the last is not
    // JSON unescaped).
    if (text.find('\\') != std::string_view::npos) return false;
    const char *at = text.data();
    const char *const end = at + text.size();
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (at < end) {
        const char c = *at;
        if (c == '"') {
            const void *closing = std::memchr(at + 1, '"', static_cast<std::size_t>(end - at - 1));
            if (!closing) return false;
            at = static_cast<const char *>(closing) + 1;
        } else if (c == '-' || isDigit(c)) {
            // An integer of up to 18 digits is one nlohmann keeps as an integer and writes back
            // as it stands; "-0" comes back as "0"; a fraction or an exponent in its own form.
            const char *digits = c == '-' ? at + 1 : at;
            at = digits;
            while (at < end && isDigit(*at))
                ++at;
            const auto count = at - digits;
            if (count == 0 || count > 18 || (c == '-' && count == 1 && *digits == '0')) return false;
            if (at < end && (*at == '.' || *at == 'e' || *at == 'E')) return false;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            return false;
        } else {
            ++at; // a structural character, or a letter of true, false or null
        }
    }
    return true;
}

} // namespace tavero

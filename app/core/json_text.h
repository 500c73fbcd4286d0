#pragma once

#include "core/app_export.h"
#include "core/failures.h"
#include "core/json.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavero {

// The deepest nesting of arrays and objects this application reads. Replies and stored
// values are small flat documents; a deeper one is refused before anything recurses over it
// (writing, copying and comparing a Json all recurse, one stack frame per level).
inline constexpr int maxJsonDepth = 256;

// JSON text that parseJsonText does not read. Callers say whose text it was.
class JsonTextRefused : public FormatFailure {
public:
    enum class Reason { NotJson, TooDeep };
    explicit JsonTextRefused(Reason why);
    Reason reason;
};

// Parses JSON text into the ordered document: exactly the value nlohmann's parser builds
// from the same text (members in document order, a repeated name keeping its first place
// and its last value, a non-negative integer unsigned, a negative one signed), and refused
// exactly where that parser refuses it (and where the text holds a NUL byte, which that
// parser takes for the end of the text), or where the value is nested deeper than
// maxJsonDepth. simdjson builds the value when it can; what it refuses or cannot represent
// identically goes to nlohmann's parser, whose verdict is the rule. Nothing recurses deeper
// than maxJsonDepth, whatever the text.
//
// With `namesDistinct`, also says whether every object of the text had distinct names, as
// far as the fast path knows (false where nlohmann's parser built the value).
[[nodiscard]] TAVERO_APP_EXPORT Json parseJsonText(std::string_view text, bool *namesDistinct = nullptr);

// A JSON value whose arrays at some places are held as their elements' texts instead of
// being built: a desk's long lists, read one element at a time when shown, take a fifth of the
// memory of their document (a block for each value) and a fraction of its building.
struct JsonWithKeptArrays {
    // The value, each kept array in its place and empty. (Not null by default: nlohmann's
    // constructor from a kind may allocate, which a noexcept default constructor would hide.)
    Json document = Json::object();
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    // The elements of one kept array, each as its value's dump(): the texts of each run of
    // runLength elements one after another in a string of their own (written by one thread,
    // and freed whole), and where in its run each element's text lies.
    struct Kept {
        static constexpr std::size_t runLength = 512;
        std::vector<std::string> runs;
        std::vector<Span> spans;
        // How many elements each run holds (all of them in one, where they were copied as
        // they lay in the text).
        std::size_t elementsPerRun = runLength;
        [[nodiscard]] std::size_t size() const { return spans.size(); }
        [[nodiscard]] std::string_view text(std::size_t at) const {
            const Span span = spans[at];
            return {runs[at / elementsPerRun].data() + span.offset, span.size};
        }
    };
    // For each place asked for (in that order), the elements of the array the value holds
    // there; nullopt where it holds none (no such member, or one that is not an array).
    std::vector<std::optional<Kept>> arrays;
};

// A place in a value: the names of the members from the root down, through objects only.
using JsonPlace = std::span<const std::string_view>;

// How many readable bytes must follow a text in memory for it to be parsed where it lies:
// the parser reads ahead past the end (what those bytes hold does not change the result).
inline constexpr std::size_t jsonTextPadding = 64;

// As parseJsonText, for a text followed by jsonTextPadding readable bytes: parsed where it
// lies, without the copy the parser otherwise makes first (19 MB for a desk of 100,000 bills,
// faulted in afresh).
[[nodiscard]] Json parseJsonTextInPlace(std::string_view paddedText, bool *namesDistinct = nullptr);

// Whether a large text's parser is kept for the next (a dashboard refreshed again and again:
// a fresh parser's buffers take 40 ms of page faults for 100,000 bills, measured) or let go
// with its memory (a text read once, such as the desk at start-up).
enum class KeptParser { ForSmallTextsOnly, ForLargeTexts };

// As parseJsonTextInPlace, the arrays at `places` kept as text: the same value, refused where
// that refuses it. A kept element's text is its value's dump(), or, where the text is that
// dump already (isDumpOfItsValue), the element as it lies there, copied: the same but where
// an object in it repeats a name, which `namesDistinct` then does not tell. With `isDump`,
// also says whether the text is its value's dump as isDumpOfItsValue judges it.
[[nodiscard]] TAVERO_APP_EXPORT JsonWithKeptArrays parseJsonTextKeepingArrays(
    std::string_view paddedText, std::span<const JsonPlace> places, bool *namesDistinct = nullptr,
    bool *isDump = nullptr, KeptParser largeKept = KeptParser::ForSmallTextsOnly);
// The same from a value already built: the arrays at `places` are taken out and written as text.
[[nodiscard]] TAVERO_APP_EXPORT JsonWithKeptArrays keepArrays(Json document, std::span<const JsonPlace> places);

// Empties `document`, the elements of its long arrays freed by several threads: a desk of
// 100,000 bills is a million allocations, which one thread takes about 0.1 s to free, and
// more when other threads built them.
TAVERO_APP_EXPORT void freeInParallel(Json &document);

// How many elements the long arrays of `document` hold (those freeInParallel frees by several
// threads): a measure of how much freeing it gives back, found in the few values above them.
[[nodiscard]] TAVERO_APP_EXPORT std::size_t longArrayElements(const Json &document);

// `document`, shared read-only; whoever lets go of it last frees it with freeInParallel.
[[nodiscard]] TAVERO_APP_EXPORT std::shared_ptr<const Json> sharedDocument(Json document);

// Whether `text`, read by parseJsonText with distinct names, is byte for byte what its value's
// dump() writes, judged from its bytes alone and on the safe side: no whitespace between
// tokens, no escape in any string, and only integers of up to 18 digits, none of them "-0"
// (a text with any of these may still be one, and is then not recognised). A reply that is
// already compact in this way is stored as it came, without writing it out again.
[[nodiscard]] TAVERO_APP_EXPORT bool isDumpOfItsValue(std::string_view text);

} // namespace tavero

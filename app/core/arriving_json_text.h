#pragma once

#include "core/app_export.h"
#include "core/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavero {

// A JSON text that is still arriving (a dashboard over the network), its long arrays built
// while the rest of it comes. Fed the text's bytes in order, it follows the text's nesting;
// in an array that hangs from objects alone (a desk's bills and tickets do), each run of 512
// complete elements goes to other threads, which build those elements as parseJsonText
// would. Parsing the text with it (parseJsonText, given exactly the bytes fed) then parses
// only what is left once the runs are taken out (skeletonOf) and puts the runs' elements in
// their places: the document is the same, but most of its parsing and building happened
// during the transfer, which on a large desk takes as long as they do.
//
// The text's validity and everything else about it is decided as without it: the skeleton
// and the runs are valid exactly when the text is. Where a run could not be built (simdjson
// refused it, or a value needs nlohmann's own parser) or the skeleton does not parse, the
// whole text is parsed, taking the elements built ahead up to each array's first failed run.
class TAVERO_APP_EXPORT ArrivingJsonText {
public:
    ArrivingJsonText();
    ~ArrivingJsonText();
    ArrivingJsonText(const ArrivingJsonText &) = delete;
    ArrivingJsonText &operator=(const ArrivingJsonText &) = delete;

    // The text's next bytes. Called by one thread at a time, in order.
    void append(std::string_view bytes);
    // Forgets what arrived so far: another text begins (the reply after a redirect).
    void restart();

    // The elements built ahead for the array at `path` (the place in text order of each
    // member from the root down; empty for a root array), from its first element on and up
    // to its first run that failed to build; runs still being built are waited for, or built
    // here. Each array's elements are handed over once.
    struct Built {
        std::vector<Json> elements;
        bool repeatedName = false; // an object among them repeats a name
        std::size_t runs = 0;      // the runs handed over: the skeleton's placeholders
    };
    [[nodiscard]] Built takeElements(std::span<const std::uint32_t> path);

    // Once a text of `textSize` bytes has arrived whole and every run of it was built: the text
    // with each run replaced by one placeholder element, followed by jsonTextPadding readable
    // bytes. Parsing it, with each array's placeholders replaced by its runs' elements, is
    // parsing the text: every cut lies between an array's elements, each run is a valid list of
    // values, and so the text is valid JSON exactly when the skeleton is (a trailing comma
    // after a run is still one before "]"). Nothing where a run failed or none was made.
    [[nodiscard]] std::optional<std::string_view> skeletonOf(std::size_t textSize);

    // Whether that text is byte for byte its value's dump, as isDumpOfItsValue judges it,
    // told from its skeleton and its runs (each judged as it was built); nothing where
    // skeletonOf gives nothing.
    [[nodiscard]] std::optional<bool> isDumpOfItsValue(std::size_t textSize);

    struct State;

private:
    std::shared_ptr<State> m_state; // shared with the runs being built
};

namespace detail {
// Builds each element of `paddedArray`, the text of one JSON array followed by
// jsonTextPadding readable bytes, whose elements lie `depth` containers deep in their
// document; false where parseJsonText's fast path would not build them.
[[nodiscard]] bool buildArrayElements(std::string_view paddedArray, int depth, std::vector<Json> &elements,
                                      bool &repeatedName);
} // namespace detail

} // namespace tavero

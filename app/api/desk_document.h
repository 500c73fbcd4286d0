#pragma once

#include "core/app_export.h"

#include "core/json.h"
#include "core/json_text.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavero {

// The dashboard as the session holds it. The desk's two long lists, the open bills
// ("orders") and the kitchen tickets ("kitchen") of its figures (payloads::statsView), are
// held as the compact JSON text of each element, and an element is read when a screen shows it: 100,000 bills and as
// many tickets are some 20 MB of text, against some 100 MB as a document of a block for each value. The rest is the
// document itself, each list present there and empty.
class TAVERO_APP_EXPORT DeskDocument {
public:
    enum class List { Orders, Kitchen };

    // An empty object.
    DeskDocument();
    // The dashboard `document`, its lists taken out and written as text.
    explicit DeskDocument(Json document);
    // Parses JSON text followed by jsonTextPadding readable bytes as parseJsonTextInPlace does:
    // the same value, refused (JsonTextRefused) where that refuses it. With `namesDistinct`,
    // also says whether every object of the text had distinct names, as that does (but for
    // bills and tickets taken as they lie: see parseJsonTextKeepingArrays); with `isDump`,
    // whether the text is its value's dump as isDumpOfItsValue judges it. `largeKept`: see
    // KeptParser.
    [[nodiscard]] static DeskDocument parse(std::string_view paddedText, bool *namesDistinct = nullptr,
                                            bool *isDump = nullptr,
                                            KeptParser largeKept = KeptParser::ForSmallTextsOnly);

    // The document without the lists' elements; any JSON value (a reply's root is checked by
    // its reader).
    [[nodiscard]] const Json &document() const { return m_kept.document; }
    // payloads::statsView of the document: the object holding the figures and the lists.
    [[nodiscard]] const Json &stats() const;

    // The list's elements, each as its compact text (its value's dump()), objects or not.
    [[nodiscard]] std::size_t size(List list) const { return kept(list).size(); }
    [[nodiscard]] std::string_view text(List list, std::size_t at) const { return kept(list).text(at); }
    // The texts of the list's elements that are objects, in order (what the screens show).
    template <typename Visit> void forEachObjectEntry(List list, Visit visit) const {
        const JsonWithKeptArrays::Kept &elements = kept(list);
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (const std::string_view entry = elements.text(i); entry.front() == '{') visit(entry);
    }
    [[nodiscard]] std::size_t objectEntryCount(List list) const { return m_objectEntries[index(list)]; }
    // The list's elements that are objects, parsed.
    [[nodiscard]] std::vector<Json> objectEntries(List list) const;
    // Bills and tickets together: a measure of how much holding or freeing the desk costs.
    [[nodiscard]] std::size_t entryCount() const { return size(List::Orders) + size(List::Kitchen); }

    // The whole document, and its compact text (exactly its dump()).
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] std::string dump() const;

    // The same value: the documents equal, and each list's elements the same texts.
    friend TAVERO_APP_EXPORT bool operator==(const DeskDocument &a, const DeskDocument &b);

private:
    explicit DeskDocument(JsonWithKeptArrays kept);
    [[nodiscard]] static std::size_t index(List list) { return list == List::Orders ? 0 : 1; }
    [[nodiscard]] const JsonWithKeptArrays::Kept &kept(List list) const;
    // Keeps the lists of the places where the document's figures are, and puts any other
    // array kept back into the document.
    void settle();
    void dumpStats(const Json &stats, std::string &out) const;

    JsonWithKeptArrays m_kept;
    // Per list: where m_kept holds it (the figures are "stats" or the document itself).
    std::array<std::size_t, 2> m_place{};
    std::array<std::size_t, 2> m_objectEntries{};
};

using DeskPtr = std::shared_ptr<const DeskDocument>;

// For freeAside: what freeing a desk gives back.
[[nodiscard]] inline std::size_t freedEntries(const DeskDocument &desk) { return desk.entryCount(); }

} // namespace tavero

/*
 * Keeps the two long lists as text apart from the document and joins them again when the whole
 * value is asked for. Every constructor, and parse(), ends in settle(), which fixes where the
 * lists are and counts their objects; the other methods rely on both. A kept list stays in the
 * document as an empty array, which marks where toJson() and dump() put its elements.
 */
#include "api/desk_document.h"

#include "api/payloads.h"
#include "api/text_form.h"

#include <utility>

namespace tavero {
namespace {

// Where the lists may be: in "stats" when that is an object, in the document itself otherwise.
constexpr std::string_view inStatsOrders[] = {"stats", "orders"};
constexpr std::string_view inStatsKitchen[] = {"stats", "kitchen"};
constexpr std::string_view atRootOrders[] = {"orders"};
constexpr std::string_view atRootKitchen[] = {"kitchen"};
constexpr JsonPlace listPlaces[] = {inStatsOrders, inStatsKitchen, atRootOrders, atRootKitchen};
// First position of each pair in listPlaces; a list's index is added to it, so kitchen is at 0 + 1
// = 1 in "stats" and 2 + 1 = 3 at the root.
constexpr std::size_t inStats = 0;
constexpr std::size_t atRoot = 2;

const char *const listNames[] = {"orders", "kitchen"};

} // namespace

DeskDocument::DeskDocument() : DeskDocument(Json::object()) {}

DeskDocument::DeskDocument(Json document) : DeskDocument(keepArrays(std::move(document), listPlaces)) {}

DeskDocument::DeskDocument(JsonWithKeptArrays kept) : m_kept(std::move(kept)) { settle(); }

DeskDocument DeskDocument::parse(std::string_view paddedText, bool *namesDistinct, bool *isDump, KeptParser largeKept) {
    return DeskDocument(parseJsonTextKeepingArrays(paddedText, listPlaces, namesDistinct, isDump, largeKept));
}

void DeskDocument::settle() {
    const Json *stats = member(m_kept.document, "stats");
    const std::size_t used = stats && stats->is_object() ? inStats : atRoot;
    const std::size_t other = used == inStats ? atRoot : inStats;
    for (std::size_t list = 0; list < 2; ++list) {
        m_place[list] = used + list;
        // With the figures in "stats", a list of the same name beside it is an array like any
        // other: back into the document. (Without, nothing was kept inside "stats".)
        if (auto &elsewhere = m_kept.arrays[other + list]; elsewhere && other == atRoot) {
            Json &array = m_kept.document[listNames[list]];
            for (std::size_t i = 0; i < elsewhere->size(); ++i)
                array.push_back(parseJsonText(elsewhere->text(i)));
            elsewhere.reset();
        }
        std::size_t objects = 0;
        // Reads through m_place, so the place has to be set first. The texts {"id":1}, 7 and {}
        // count as 2 objects.
        forEachObjectEntry(list == 0 ? List::Orders : List::Kitchen, [&objects](std::string_view) { ++objects; });
        m_objectEntries[list] = objects;
    }
}

// A place with nothing kept yields the shared empty one, so size() is 0 and loops need no null
// check.
const JsonWithKeptArrays::Kept &DeskDocument::kept(List list) const {
    static const JsonWithKeptArrays::Kept none;
    const auto &elements = m_kept.arrays[m_place[index(list)]];
    return elements ? *elements : none;
}

const Json &DeskDocument::stats() const { return payloads::statsView(&m_kept.document); }

std::vector<Json> DeskDocument::objectEntries(List list) const {
    std::vector<Json> entries;
    entries.reserve(objectEntryCount(list));
    forEachObjectEntry(list, [&entries](std::string_view text) { entries.push_back(parseJsonText(text)); });
    return entries;
}

Json DeskDocument::toJson() const {
    Json document = m_kept.document;
    Json &stats = const_cast<Json &>(payloads::statsView(&document)); // within `document`, which is ours
    for (const List list : {List::Orders, List::Kitchen}) {
        // A list not kept as text stays in the copy as it is, absent or another kind of value.
        if (!m_kept.arrays[m_place[index(list)]]) continue;
        Json &array = stats[listNames[index(list)]];
        for (std::size_t i = 0; i < size(list); ++i)
            array.push_back(parseJsonText(text(list, i)));
    }
    return document;
}

// Writes the object's members in the document's order and copies kept texts in unparsed: they are
// compact already, so the result equals the full value's dump.
void DeskDocument::dumpStats(const Json &stats, std::string &out) const {
    out.push_back('{');
    bool first = true;
    for (const auto &[name, value] : stats.items()) {
        if (!std::exchange(first, false)) out.push_back(',');
        out += Json(name).dump();
        out.push_back(':');
        const auto list = name == listNames[0]   ? std::optional(List::Orders)
                          : name == listNames[1] ? std::optional(List::Kitchen)
                                                 : std::nullopt;
        // A member named like a list but not kept as text, say "orders":null, is written as any
        // other.
        if (!list || !m_kept.arrays[m_place[index(*list)]]) {
            out += value.dump();
            continue;
        }
        out.push_back('[');
        for (std::size_t i = 0; i < size(*list); ++i) {
            if (i > 0) out.push_back(',');
            out += text(*list, i);
        }
        out.push_back(']');
    }
    out.push_back('}');
}

std::string DeskDocument::dump() const {
    const Json &stats = this->stats();
    // No list held as text: the document is the whole value.
    if (!m_kept.arrays[m_place[0]] && !m_kept.arrays[m_place[1]]) return m_kept.document.dump();
    std::string out;
    std::size_t textBytes = 0;
    for (const List list : {List::Orders, List::Kitchen})
        for (const std::string &run : kept(list).runs)
            textBytes += run.size();
    // The texts' sizes give the bulk of a large desk, which spares repeated growth; 256 is only a
    // margin, and a longer rest still fits by reallocation.
    out.reserve(textBytes + 256);
    if (&stats == &m_kept.document) {
        dumpStats(stats, out);
        return out;
    }
    out.push_back('{');
    bool first = true;
    for (const auto &[name, value] : m_kept.document.items()) {
        if (!std::exchange(first, false)) out.push_back(',');
        out += Json(name).dump();
        out.push_back(':');
        // By address, not by value: stats() refers to the member inside m_kept.document, and only
        // there do the kept texts belong.
        if (&value == &stats)
            dumpStats(value, out);
        else
            out += value.dump();
    }
    out.push_back('}');
    return out;
}

bool operator==(const DeskDocument &a, const DeskDocument &b) {
    // Equal documents also have their lists at the same places, since settle() chooses by the
    // document alone; differing elements show only in the texts below.
    if (a.m_kept.document != b.m_kept.document) return false;
    for (const DeskDocument::List list : {DeskDocument::List::Orders, DeskDocument::List::Kitchen}) {
        if (a.size(list) != b.size(list)) return false;
        for (std::size_t i = 0; i < a.size(list); ++i)
            if (a.text(list, i) != b.text(list, i)) return false;
    }
    return true;
}

} // namespace tavero

#include "cache/compact_text.h"

#include "core/parallel_chunks.h"

#include <vector>

namespace tavero {
namespace {

// Arrays shorter than this are written in one piece; longer ones in slices of this many
// entries. A slice of bills is some 200 KB of text, enough to outweigh handing it over.
constexpr std::size_t sliceEntries = 2048;

// Objects this close to the top are walked member by member to find long arrays inside
// them (a dashboard's "stats" holds "orders" and "kitchen"); deeper values are small.
constexpr int walkedDepth = 3;

void append(std::string &out, const Json &value, int depth) {
    if (value.is_array() && value.size() >= 2 * sliceEntries) {
        const std::size_t count = value.size();
        std::vector<std::string> slices((count + sliceEntries - 1) / sliceEntries);
        forEachChunk(count, sliceEntries, [&](std::size_t first, std::size_t end) {
            std::string &slice = slices[first / sliceEntries];
            for (std::size_t i = first; i < end; ++i) {
                if (i != 0) slice += ',';
                slice += value[i].dump();
            }
        });
        std::size_t size = out.size() + 2;
        for (const std::string &slice : slices)
            size += slice.size();
        out.reserve(size);
        out += '[';
        for (std::string &slice : slices) {
            out += slice;
            slice = {};
        }
        out += ']';
        return;
    }
    if (value.is_object() && depth < walkedDepth && !value.empty()) {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            out += Json(key).dump();
            out += ':';
            append(out, member, depth + 1);
        }
        out += '}';
        return;
    }
    out += value.dump();
}

} // namespace

std::string compactText(const Json &value) {
    std::string out;
    append(out, value, 0);
    return out;
}

} // namespace tavero

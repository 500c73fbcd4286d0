#include "core/arriving_json_text.h"

#include "core/job_threads.h"
#include "core/json_text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavero {
namespace {

// Elements handed to other threads at a time; as many as the parse builds per chunk.
constexpr std::size_t elementsPerRun = 512;

// One run of complete elements of an array, built by whichever thread claims it first: a
// thread of the pool, or the parse that needs it and finds it not yet started.
struct Run {
    enum State { Pending, Claimed, Built };

    std::string text; // "[" the elements "]", then jsonTextPadding bytes
    int depth = 0;
    std::atomic<int> state{Pending};
    bool ok = false;
    bool repeatedName = false;
    bool isDump = false; // its text is its elements' dump, as isDumpOfItsValue judges
    std::vector<Json> elements;

    bool claim() {
        int pending = Pending;
        return state.compare_exchange_strong(pending, Claimed, std::memory_order_acq_rel);
    }
    void build() {
        ok = detail::buildArrayElements(text, depth, elements, repeatedName);
        if (ok)
            isDump = isDumpOfItsValue(std::string_view(text).substr(0, text.size() - jsonTextPadding));
        else
            elements.clear();
        std::string().swap(text);
        state.store(Built, std::memory_order_release);
        state.notify_all();
    }
    void awaitBuilt() {
        if (claim()) {
            build();
            return;
        }
        for (int now = state.load(std::memory_order_acquire); now != Built; now = state.load(std::memory_order_acquire))
            state.wait(now, std::memory_order_acquire);
    }
};

struct ArrayRuns {
    std::vector<std::uint32_t> path;
    std::vector<std::shared_ptr<Run>> runs;
};

// An array or object open on the way from the root to the array being followed: only such
// containers are tracked; inside an array's elements, only the nesting depth is counted.
struct Frame {
    bool isArray;
    std::uint32_t members = 0; // an object's members begun so far (its colons)
};

// Where in 64 bytes of text the quotes, backslashes and structural characters are.
namespace textBlock {

constexpr std::size_t size = 64;

struct Masks {
    std::uint64_t quote = 0, backslash = 0, structural = 0;
};

Masks classify(const char *block) {
    Masks masks;
#if defined(__SSE2__)
    const auto equal = [](__m128i bytes, char c) {
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)))));
    };
    for (std::size_t part = 0; part < size / 16; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * part));
        const auto shift = static_cast<unsigned>(16 * part);
        masks.quote |= equal(bytes, '"') << shift;
        masks.backslash |= equal(bytes, '\\') << shift;
        masks.structural |= (equal(bytes, '{') | equal(bytes, '}') | equal(bytes, '[') | equal(bytes, ']') |
                             equal(bytes, ',') | equal(bytes, ':'))
                            << shift;
    }
#else
    for (std::size_t i = 0; i < size; ++i) {
        const char c = block[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == '"') masks.quote |= bit;
        if (c == '\\') masks.backslash |= bit;
        if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':') masks.structural |= bit;
    }
#endif
    return masks;
}

} // namespace textBlock

} // namespace

struct ArrivingJsonText::State {
    std::mutex mutex; // guards `arrays` and `allRuns` between the thread that feeds and the one that parses
    std::vector<ArrayRuns> arrays;
    std::vector<std::shared_ptr<Run>> allRuns; // every run handed over, in order, still there once taken

    // The scan, on the feeding thread only. It follows the skeleton (below) 64 bytes at a
    // time, up to `scanned`; the last bytes of a text may stay unscanned, which only leaves a
    // last run to the parse.
    std::size_t fed = 0;             // bytes appended
    bool stopped = false;            // the text nests deeper than it is followed; nothing more is built
    std::uint64_t inStringCarry = 0; // all ones when the last block ended inside a string
    std::uint64_t escapeCarry = 0;   // 1 when its last byte was an escaping backslash
    std::size_t depth = 0;
    std::vector<Frame> frames;
    bool following = false; // the innermost frame is an array whose elements are built ahead
    std::size_t runElements = 0;
    // The text as it arrived with each run handed over replaced by the placeholder "0": what
    // remains to be parsed once it has all arrived.
    std::string skeleton;
    std::size_t scanned = 0;  // how much of it has been scanned
    std::size_t runStart = 0; // where the run being gathered starts in it
    bool padded = false;      // the skeleton has its padding: the text has arrived

    void scan(std::string_view bytes) {
        fed += bytes.size();
        if (stopped) return;
        skeleton.append(bytes);
        while (!stopped && skeleton.size() - scanned >= textBlock::size) {
            const std::uint64_t structural = structuralsOutsideStrings(skeleton.data() + scanned);
            std::size_t block = scanned; // moves back as a run handed over shortens the skeleton
            scanned += textBlock::size;
            for (std::uint64_t left = structural; left != 0 && !stopped; left &= left - 1) {
                const std::size_t at = block + static_cast<std::size_t>(__builtin_ctzll(left));
                const std::size_t removed = onStructural(skeleton[at], at);
                block -= removed;
                scanned -= removed;
            }
        }
    }

    // The structural characters ({}[]:,) of the 64 bytes at `block` that lie outside strings,
    // one bit each, carrying the state of strings and escapes from block to block (the method
    // of simdjson's first stage).
    std::uint64_t structuralsOutsideStrings(const char *block) {
        const textBlock::Masks masks = textBlock::classify(block);
        // Escaped characters: those after an odd run of backslashes.
        constexpr std::uint64_t evenBits = 0x5555555555555555ULL;
        const std::uint64_t backslash = masks.backslash & ~escapeCarry;
        const std::uint64_t followsEscape = backslash << 1 | escapeCarry;
        const std::uint64_t oddStarts = backslash & ~evenBits & ~followsEscape;
        unsigned long long evenStarts = 0;
        escapeCarry = __builtin_uaddll_overflow(oddStarts, backslash, &evenStarts) ? 1 : 0;
        const std::uint64_t escaped = (evenBits ^ (evenStarts << 1)) & followsEscape;
        // Inside strings: from an unescaped quote up to the next one.
        std::uint64_t inString = masks.quote & ~escaped;
        for (int shift = 1; shift < 64; shift *= 2)
            inString ^= inString << shift;
        inString ^= inStringCarry;
        inStringCarry = static_cast<std::uint64_t>(static_cast<std::int64_t>(inString) >> 63);
        return masks.structural & ~inString;
    }

    // Follows one structural character at `at` in the skeleton; says by how many bytes a run
    // handed over shortened the skeleton before it.
    std::size_t onStructural(char c, std::size_t at) {
        switch (c) {
        case ':':
            if (depth == frames.size() && !frames.empty() && !frames.back().isArray) ++frames.back().members;
            break;
        case '{':
        case '[':
            if (depth == frames.size() && (frames.empty() || !frames.back().isArray)) {
                if (frames.size() >= static_cast<std::size_t>(maxJsonDepth) ||
                    (!frames.empty() && frames.back().members == 0)) {
                    stop();
                    return 0;
                }
                frames.push_back({c == '['});
                if (c == '[') openArray(at + 1);
            }
            ++depth;
            break;
        case '}':
        case ']':
            if (depth == 0) {
                stop();
                return 0;
            }
            if (depth == frames.size()) {
                if (frames.back().isArray) following = false; // the elements after its last run stay
                frames.pop_back();
            }
            --depth;
            break;
        case ',':
            if (following && depth == frames.size() && ++runElements == elementsPerRun)
                return handOver(at); // the run ends before this comma
            break;
        default:
            break;
        }
        return 0;
    }

    void openArray(std::size_t firstElement) {
        following = true;
        runElements = 0;
        runStart = firstElement;
        ArrayRuns array;
        for (std::size_t f = 0; f + 1 < frames.size(); ++f)
            array.path.push_back(frames[f].members - 1);
        const std::lock_guard lock(mutex);
        arrays.push_back(std::move(array));
    }

    // Hands the skeleton's bytes from runStart to the comma at `comma` (the run's elements and
    // the commas between them) to a thread of the pool, and puts the placeholder in their place;
    // says by how many bytes that shortened the skeleton.
    std::size_t handOver(std::size_t comma) {
        const std::size_t length = comma - runStart;
        auto run = std::make_shared<Run>();
        run->depth = static_cast<int>(frames.size());
        run->text.reserve(length + 2 + jsonTextPadding);
        run->text.push_back('[');
        run->text.append(skeleton, runStart, length);
        run->text.push_back(']');
        run->text.append(jsonTextPadding, '\0');
        if (length == 0) { // only where the text is not JSON: 512 elements take some bytes
            stop();
            return 0;
        }
        skeleton[runStart] = '0';
        skeleton.erase(runStart + 1, length - 1);
        runStart += 2; // past "0,"
        runElements = 0;
        {
            const std::lock_guard lock(mutex);
            arrays.back().runs.push_back(run);
            allRuns.push_back(run);
        }
        JobThreads::shared().post([run] {
            if (run->claim()) run->build();
        });
        return length - 1;
    }

    void stop() {
        stopped = true;
        following = false;
        std::string().swap(skeleton);
    }
};

ArrivingJsonText::ArrivingJsonText() : m_state(std::make_shared<State>()) {}

ArrivingJsonText::~ArrivingJsonText() = default;

void ArrivingJsonText::append(std::string_view bytes) { m_state->scan(bytes); }

void ArrivingJsonText::restart() { m_state = std::make_shared<State>(); }

ArrivingJsonText::Built ArrivingJsonText::takeElements(std::span<const std::uint32_t> path) {
    std::vector<std::shared_ptr<Run>> runs;
    {
        const std::lock_guard lock(m_state->mutex);
        auto &arrays = m_state->arrays;
        const auto found = std::find_if(arrays.begin(), arrays.end(), [&](const ArrayRuns &array) {
            return std::equal(array.path.begin(), array.path.end(), path.begin(), path.end());
        });
        if (found == arrays.end()) return {};
        runs = std::move(found->runs);
        found->runs.clear();
    }
    Built built;
    built.runs = runs.size();
    built.elements.reserve(runs.size() * elementsPerRun);
    for (const std::shared_ptr<Run> &run : runs) {
        run->awaitBuilt();
        if (!run->ok) break;
        built.repeatedName = built.repeatedName || run->repeatedName;
        std::move(run->elements.begin(), run->elements.end(), std::back_inserter(built.elements));
        std::vector<Json>().swap(run->elements);
    }
    return built;
}

std::optional<std::string_view> ArrivingJsonText::skeletonOf(std::size_t textSize) {
    State &state = *m_state;
    if (state.stopped || state.fed != textSize) return std::nullopt;
    std::vector<std::shared_ptr<Run>> runs;
    {
        const std::lock_guard lock(state.mutex);
        runs = state.allRuns;
    }
    if (runs.empty()) return std::nullopt; // the whole text is as small
    for (const std::shared_ptr<Run> &run : runs) {
        run->awaitBuilt();
        if (!run->ok) return std::nullopt;
    }
    if (!std::exchange(state.padded, true)) state.skeleton.append(jsonTextPadding, '\0');
    return std::string_view(state.skeleton.data(), state.skeleton.size() - jsonTextPadding);
}

std::optional<bool> ArrivingJsonText::isDumpOfItsValue(std::size_t textSize) {
    const std::optional<std::string_view> skeleton = skeletonOf(textSize);
    if (!skeleton) return std::nullopt;
    // Every cut lies outside strings and between tokens, and the placeholder is a number
    // written as the dump writes it: the text is a dump exactly when every piece is one.
    const std::lock_guard lock(m_state->mutex);
    return tavero::isDumpOfItsValue(*skeleton) &&
           std::all_of(m_state->allRuns.begin(), m_state->allRuns.end(),
                       [](const std::shared_ptr<Run> &run) { return run->isDump; });
}

} // namespace tavero

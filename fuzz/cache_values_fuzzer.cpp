// The cache's getString and getJson over any stored value, through a real LocalCache on a file
// in a temporary directory. The first byte picks how the value is stored (text, or a blob as
// a file edited elsewhere might hold); the rest is the value, written by another connection
// while no cache has the file open (an open cache holds it for itself). Properties: a blob is a type
// failure for both; text that is not JSON (or nested deeper than maxJsonDepth) is a format
// failure for both; otherwise getString gives the JSON text's string, or the stored text
// itself for any other value, and getJson gives the object, or a type failure for any other
// value.
#include "cache/local_cache.h"
#include "core/failures.h"
#include "core/json_text.h"
#include "fuzz_support.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <memory>

using namespace tavero;
using tavero::fuzz::check;

namespace {

struct Fixture {
    Fixture() {
        LocalCache::initDesktop();
        cache = std::make_unique<LocalCache>(path());
    }
    [[nodiscard]] QString path() const { return dir.filePath(QStringLiteral("tavero_local.db")); }
    QTemporaryDir dir;
    std::unique_ptr<LocalCache> cache;
};

Fixture *fixture = nullptr;

enum class Outcome { Value, Format, Type };

// How deep arrays and objects nest in the value.
int depthOf(const Json &value) {
    if (!value.is_structured()) return 0;
    int deepest = 0;
    for (const auto &item : value)
        deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
}

template <typename T> Outcome outcomeOf(QCoro::Task<T> task, T &value) {
    try {
        value = test::waitFor(std::move(task));
        return Outcome::Value;
    } catch (const FormatFailure &) {
        return Outcome::Format;
    } catch (const TypeFailure &) {
        return Outcome::Type;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    fixture = new Fixture;
    test::waitFor(fixture->cache->db()); // creates the file and its table
    return 0;
}

namespace {

// Stores the value with a connection of its own, the cache closed meanwhile.
void storeElsewhere(const std::string &value, bool asBlob) {
    fixture->cache.reset();
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(fixture->path().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fuzz::violated("the cache file opens with another connection");
    // Only this connection's own commits go without a sync to disk: a faster fuzzer, and
    // nothing the cache itself does changes.
    sqlite3_exec(raw, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(raw, "INSERT OR REPLACE INTO kv (\"key\", value, updated_at) VALUES ('k', ?, 0)", -1, &statement,
                       nullptr);
    if (asBlob)
        sqlite3_bind_blob(statement, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_text(statement, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(statement) == SQLITE_DONE, "the value is stored");
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    fixture->cache = std::make_unique<LocalCache>(fixture->path());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const bool asBlob = data[0] == 'B';
    const std::string stored(reinterpret_cast<const char *>(data + 1), size - 1);

    storeElsewhere(stored, asBlob);

    std::optional<QString> text;
    std::optional<Json> object;
    const Outcome asString = outcomeOf(fixture->cache->getString(QStringLiteral("k")), text);
    const Outcome asJson = outcomeOf(fixture->cache->getJson(QStringLiteral("k")), object);

    if (asBlob) {
        check(asString == Outcome::Type && asJson == Outcome::Type, "a value that is not a text is a type failure");
        return 0;
    }
    const Json parsed = Json::parse(stored, nullptr, false);
    // nlohmann's parser stops reading at a NUL byte, which JSON text never holds; and the
    // cache reads nothing nested deeper than the application reads.
    const bool unreadable = parsed.is_discarded() || stored.find('\0') != std::string::npos ||
                            depthOf(parsed) > maxJsonDepth;
    if (unreadable) {
        check(asString == Outcome::Format && asJson == Outcome::Format,
              "stored text that is not JSON, or nested too deeply, is a format failure");
        return 0;
    }
    check(asString == Outcome::Value && text.has_value(), "getString reads any stored JSON");
    const QString expected = QString::fromStdString(parsed.is_string() ? parsed.get<std::string>() : stored);
    check(*text == expected, "getString gives a stored string, or the stored text itself");
    if (parsed.is_object()) {
        check(asJson == Outcome::Value && object.has_value() && *object == parsed, "getJson gives the stored object");
        check(object->dump() == parsed.dump(), "the object keeps its members in order");
    } else {
        check(asJson == Outcome::Type, "getJson refuses what is not an object");
    }
    return 0;
}

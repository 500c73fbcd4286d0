#pragma once

#include "cache/local_cache.h"

#include <QTemporaryDir>

#include <memory>

namespace tavero::test {

// A real cache file in a fresh temporary directory, removed with the fixture.
struct TempCache {
    TempCache() {
        LocalCache::initDesktop();
        cache = std::make_unique<LocalCache>(path());
    }
    // A cache of its own on the same file, the one before closed first.
    void reopen() {
        cache.reset();
        cache = std::make_unique<LocalCache>(path());
    }
    [[nodiscard]] QString path() const { return dir.filePath(QStringLiteral("tavero_local.db")); }

    QTemporaryDir dir;
    std::unique_ptr<LocalCache> cache;
};

} // namespace tavero::test

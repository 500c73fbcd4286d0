#pragma once

#include "core/json.h"

#include <QThreadPool>

#include <memory>

namespace tavero {

// Drops a reference to a document. When it is the last one, the document is freed on a
// pool thread: freeing a desk of 100,000 bills takes about 0.1 s, a stall the UI thread
// need not have. Nothing else can reach the document any more, so any thread may free it.
inline void releaseAside(std::shared_ptr<const Json> document) {
    if (!document || document.use_count() > 1) return;
    QThreadPool::globalInstance()->start([document = std::move(document)]() mutable { document.reset(); });
}

} // namespace tavero

#pragma once

#include "core/app_export.h"

#include <QCoro/QCoroTask>

class QQuickView;

namespace tavero {

// The application's entry point, called by the host with the window it created (its size
// and resize mode are the host's). Selects the cache's SQLite driver, creates the one
// session, shows the root at once (the splash while the session restores) and restores
// the session. When the cache cannot be opened or read, the window shows what failed and
// where the file is instead; nothing in the file is deleted. Completes once the session
// has been restored or the failure is shown.
TAVERO_APP_EXPORT QCoro::Task<void> runApp(QQuickView &view);

} // namespace tavero

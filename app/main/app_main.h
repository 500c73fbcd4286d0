#pragma once

#include "core/app_export.h"

#include <QCoro/QCoroTask>

#include <functional>

class QQuickView;

namespace tavero {

// The application's entry point, called by the host with the window it created (its size
// and resize mode are the host's). Selects the cache's SQLite driver, creates the one
// session, loads the root and restores the session. The window is put up by `showWindow`
// (the view's show() when none is given) once its first screen is ready: the login or
// home screen when boot finished, the splash when a stored session is being refreshed.
// When the cache cannot be opened or read, the window shows what failed and where the
// file is instead; nothing in the file is deleted. Completes once the session has been
// restored or the failure is shown, or soon after the application quits (the host runs
// the event loop until then, so that nothing of it is left suspended at exit).
TAVERO_APP_EXPORT QCoro::Task<void> runApp(QQuickView &view, std::function<void()> showWindow = {});

} // namespace tavero

#pragma once

#include "core/app_export.h"

#include <QString>

class QQuickView;

namespace tavero {

class SessionController;

// The root of the user interface, TaveroApp, in its QML module.
inline constexpr char rootUrl[] = "qrc:/Tavero/screens/TaveroApp.qml";

// Loads TaveroApp with `session` as the content of `view`, under the build's window title
// ("Tavero", or "Tavero (development)") and the theme's font. The view keeps its own size;
// the root follows it. Start-up uses it, and so do the tests and the screenshot tool, so
// they all run the same root. With `holdFirstScreen`, the root's slot stays empty until
// releaseFirstScreen: start-up holds it while the window is not yet up and the stored token
// is being read, so that a start without a stored session makes no splash it never shows.
TAVERO_APP_EXPORT void showRoot(QQuickView &view, SessionController &session, bool holdFirstScreen = false);
TAVERO_APP_EXPORT void releaseFirstScreen(QQuickView &view);

// Shows the start-up failure screen in the root that showRoot loaded: what failed, the file
// that could not be opened or read, and what the user can do about it (empty: the advice for
// any failure, to check that the file and its folder can be read and written).
TAVERO_APP_EXPORT void showStartupFailure(QQuickView &view, const QString &reason, const QString &filePath,
                                          const QString &advice = {});

} // namespace tavero

#pragma once

#include <QtCore/qcompilerdetection.h>

// The App library is built with hidden visibility (app/CMakeLists.txt): only what is marked
// TAVERO_APP_EXPORT is seen outside it. Mark a class or a free function here when the host,
// a test, a benchmark or a tool starts to use it; the rest stays private to the library. The
// QML module's type registration needs no mark (Qt exports it by itself).
#if defined(TAVERO_APP_LIBRARY)
#define TAVERO_APP_EXPORT Q_DECL_EXPORT
#else
#define TAVERO_APP_EXPORT Q_DECL_IMPORT
#endif

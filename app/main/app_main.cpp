#include "main/app_main.h"

#include "cache/local_cache.h"
#include "core/failures.h"
#include "main/root_view.h"
#include "main/screen_frame_marks.h"
#include "main/type_ahead.h"
#include "platform/application_identity.h"
#include "session/session_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QQuickView>

namespace tavero {
namespace {

// The file the cache uses, for the failure screen: known once the cache tried to open it,
// otherwise where it would be.
QString cacheFileForMessage() {
    const QString known = LocalCache::instance().filePath();
    if (!known.isEmpty()) return QDir::toNativeSeparators(known);
    try {
        return QDir::toNativeSeparators(
            QDir(platform::applicationSupportDirectory()).filePath(QString::fromLatin1(LocalCache::fileName)));
    } catch (const std::exception &failure) {
        return QString::fromLatin1(LocalCache::fileName) + QStringLiteral(" (") + QString::fromUtf8(failure.what()) +
               QStringLiteral(")");
    }
}

} // namespace

QCoro::Task<void> runApp(QQuickView &view) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    LocalCache::initDesktop([] { return platform::applicationSupportDirectory(); });
    // The one session: it lives until the application object goes, after the window.
    auto *session = new SessionController({}, QCoreApplication::instance());

    // The root listens from the start, so the splash shows while boot runs (with a slow
    // service, boot's refresh can take up to two time-outs).
    // Keys typed meanwhile wait for the first screen, which takes its focus as it is made.
    auto *typeAhead = new TypeAhead(view);
    showRoot(view, *session);
    markScreenFrames(view);
    std::exception_ptr failure;
    try {
        co_await session->boot();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) showStartupFailure(view, failureText(failure, OtherFailures::Described), cacheFileForMessage());
    typeAhead->release();
}

} // namespace tavero

#include "main/app_main.h"

#include "api/tavero_api.h"
#include "cache/local_cache.h"
#include "core/failures.h"
#include "core/free_aside.h"
#include "main/root_view.h"
#include "main/screen_frame_marks.h"
#include "main/type_ahead.h"
#include "platform/application_identity.h"
#include "screens/common/components/secret_field_accessible.h"
#include "session/session_controller.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QQuickView>

#include <utility>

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

// What the user can do about a failed start, where the failure calls for more than the
// general advice (empty). Nothing in the file has changed on any of these paths.
QString adviceFor(const std::exception_ptr &failure, const QString &filePath) {
    try {
        std::rethrow_exception(failure);
    } catch (const CacheFileTooNew &) {
        return QStringLiteral("Tavero changed nothing in the file. To use it, update Tavero to its newest version. "
                              "To start afresh instead, quit Tavero and move the file %1 aside (rename it, or "
                              "move it to another folder); Tavero then makes a new one, and you sign in again.")
            .arg(filePath);
    } catch (const CachePlaceRefused &) {
        return QStringLiteral("Tavero changed nothing there: it keeps its data only in a plain file in a folder of "
                              "your own, never through a link to a file, in another user's folder or in a shared "
                              "folder. Move %1 (or the folder it is in) aside, then start Tavero again.")
            .arg(filePath);
    } catch (...) {
        return {};
    }
}

} // namespace

QCoro::Task<void> runApp(QQuickView &view, std::function<void()> showWindow) {
    if (!showWindow) showWindow = [&view] { view.show(); };
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    LocalCache::initDesktop([] { return platform::applicationSupportDirectory(); });
    // The one session: it lives until the application object goes, after the window.
    auto *session = new SessionController({}, QCoreApplication::instance());
    // Start-up ends with the application: a window closed while boot still waits on the
    // cache or the service stops it at that wait (an exchange is abandoned, not awaited), so
    // this coroutine ends too once the host has run the loop for that last step.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, session, &SessionController::stop);

    // The root listens from the start, its slot held empty until the window goes up (below),
    // so the splash shows while a stored session is read and refreshed (with a slow service,
    // boot's refresh can take up to two time-outs). Keys typed meanwhile wait for the first
    // screen, which takes its focus as it is made.
    auto *typeAhead = new TypeAhead(view);
    showRoot(view, *session, /*holdFirstScreen=*/true);
    // Text fields reach assistive technology with their names, a password field's text
    // obscured. The newest factory is asked first: this one goes in once the root is loaded
    // (after Qt Quick's own) and before the first screen with fields is made (the slot is
    // held until the window goes up).
    QAccessible::installFactory(&screens::SecretFieldAccessible::create);
    markScreenFrames(view);
    // The first exchange (boot's refresh, or a sign-in) needs libcurl: it is loaded beside
    // the first frame, not before it.
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [] { TaveroApi::prepareTransport(); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // The window goes up with its first screen ready. A start without a stored session
    // finishes its boot within a few cache reads, so its window opens on the login screen
    // and never draws the splash; a stored session's desk can be large and its refresh can
    // take up to two time-outs, so its window opens on the splash as soon as its token is read.
    bool shown = false;
    const auto showOnce = [&shown, &showWindow, &view] {
        if (std::exchange(shown, true)) return;
        releaseFirstScreen(view);
        showWindow();
    };
    const QMetaObject::Connection restoredSignedIn = QObject::connect(session, &SessionController::tokenRestored, &view,
                                                                      [session, showOnce] {
                                                                          if (session->isSignedIn()) showOnce();
                                                                      });
    std::exception_ptr failure;
    try {
        co_await session->boot();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString filePath = cacheFileForMessage();
        showStartupFailure(view, failureText(failure, OtherFailures::Described), filePath,
                           adviceFor(failure, filePath));
    }
    QObject::disconnect(restoredSignedIn);
    // Start-up frees much of what it allocated (compiling the screens, reading the desk), and
    // glibc keeps freed memory resident unless asked: it goes back once the next frame is up.
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [] { returnFreedMemory(); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    showOnce();
    typeAhead->release();
}

} // namespace tavero

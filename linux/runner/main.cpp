// tavero_app: the Linux host. It starts Qt, makes sure that this user runs one instance per
// data folder (a second launch brings the first window to the front and ends), opens the
// main window, registers the native plug-ins and hands the window to the application
// library, which runs everything else. The process ends when the last window closes.
#include "generated_plugins.h"
#include "main/app_main.h"
#include "main_window.h"
#include "platform/application_identity.h"
#include "platform/plugin_registry.h"
#include "scene_graph_backend.h"
#include "single_instance.h"
#include "wayland_activation.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

namespace {

// The folder whose cache this process would open; it names the single-instance channel.
QString dataFolder() {
    try {
        return tavero::platform::applicationSupportDirectory();
    } catch (const std::exception &) {
        return QString::fromLatin1(tavero::platform::applicationIdentity().applicationId);
    }
}

// The activation token the launcher gave this launch, if any. Wayland compositors raise a
// window only with a token they issued; a later launch hands its token to the first.
QByteArray launcherActivationToken() {
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN"); // meant for this launch only, never for a child
    return tavero::linuxhost::SingleInstance::isPassableToken(token) ? token : QByteArray();
}

// On X11 a focus request carries the time of the last event this process saw, and the X
// server refuses it when the focus moved later than that (another window took it after our
// last event). A hand-over is the user's own request, so it is dated now.
void dateX11ActivationNow(QWindow &window) {
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = window.screen();
    if (!native || !screen || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    using SetAppTime = void (*)(QScreen *, quint32);
    // Through void (*)(), the one function type a resource function converts from without a warning.
    const auto setAppTime = reinterpret_cast<SetAppTime>(
        reinterpret_cast<void (*)()>(native->nativeResourceFunctionForScreen("setapptime")));
    const auto now =
        static_cast<quint32>(reinterpret_cast<quintptr>(native->nativeResourceForScreen("gettimestamp", screen)));
    if (setAppTime && now != 0) setAppTime(screen, now);
}

void bringToFront(QWindow &window, const QByteArray &activationToken) {
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    if (tavero::linuxhost::activateWithWaylandToken(window, activationToken)) return;
    dateX11ActivationNow(window);
    window.requestActivate();
}

// The application's start-up, and whether it has ended.
struct StartUp {
    bool ended = false;
    QEventLoop *waiting = nullptr; // quit once it has ended
};

QCoro::Task<void> runStartUp(QQuickView &window, std::function<void()> showWindow, StartUp &startUp) {
    try {
        co_await tavero::runApp(window, std::move(showWindow));
    } catch (...) {
        // runApp shows its failures in the window; nothing else that leaves it has a reader.
    }
    startUp.ended = true;
    if (startUp.waiting) startUp.waiting->quit();
}

} // namespace

int main(int argc, char **argv) {
    const auto &identity = tavero::platform::applicationIdentity();
    QGuiApplication::setApplicationName(QStringLiteral("Tavero"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("tavero.desk"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(identity.applicationId));
    QGuiApplication app(argc, argv);

    const QByteArray activationToken = launcherActivationToken();
    tavero::linuxhost::SingleInstance instance(dataFolder());
    if (instance.claim(activationToken) == tavero::linuxhost::SingleInstance::Role::HandedOver) return 0;

    // Decoded here by Qt's own PNG reader, told not to guess: QIcon::addFile asks an image
    // reader for the file's format, and a reader that may guess loads every image format
    // plug-in (GIF, ICO, JPEG, SVG and their libraries) to ask each whether it knows the file.
    QIcon icon;
    for (const QString &file : {QStringLiteral(":/tavero/linux/mark/tavero-mark-64.png"),
                                QStringLiteral(":/tavero/linux/mark/tavero-mark-128.png")}) {
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QGuiApplication::setWindowIcon(icon);
    tavero::linuxhost::registerGeneratedPlugins(tavero::platform::PluginRegistry::instance());

    tavero::linuxhost::chooseSceneGraphBackend();
    tavero::linuxhost::MainWindow window;
    instance.onActivationRequested([&window](const QByteArray &token) { bringToFront(window, token); });
    StartUp startUp;
    // The application shows the window once its first screen is ready. Qt 6.4 does not use
    // the launcher's token for the first window either.
    auto running = runStartUp(
        window,
        [&window, &activationToken] {
            window.show();
            tavero::linuxhost::activateWithWaylandToken(window, activationToken);
        },
        startUp);
    const int status = QGuiApplication::exec();
    // A window closed before start-up ended leaves it at a wait for the cache or the service.
    // On quitting it stops at that wait (no reply is awaited), and its last step runs here,
    // so that none of its frames outlives the window.
    if (!startUp.ended) {
        QEventLoop lastStep;
        startUp.waiting = &lastStep;
        lastStep.exec();
    }
    return status;
}

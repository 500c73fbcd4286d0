// tavero_app: the Linux host. It starts Qt, opens the main window, registers the native
// plug-ins and hands the window to the application library, which runs everything else.
// The process ends when the last window closes.
#include "generated_plugins.h"
#include "main/app_main.h"
#include "main_window.h"
#include "platform/plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QIcon>

int main(int argc, char **argv) {
    QGuiApplication::setApplicationName(QStringLiteral("Tavero"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("tavero.desk"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tavero.desk"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/tavero/linux/tavero-mark.png")));

    tavero::linuxhost::registerGeneratedPlugins(tavero::platform::PluginRegistry::instance());

    tavero::linuxhost::MainWindow window;
    window.show();
    QCoro::connect(tavero::runApp(window), &app, [] {});
    return app.exec();
}

// The macOS host: AppKit's delegate first (Qt forwards to it), then Qt, the main window and
// the application library.
#import "AppDelegate.h"

#include "GeneratedPluginRegistrant.h"
#include "MainWindow.h"
#include "main/app_main.h"
#include "platform/plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>

int main(int argc, char **argv) {
    @autoreleasepool {
        [NSApplication sharedApplication];
        AppDelegate *delegate = [[AppDelegate alloc] init];
        [NSApp setDelegate:delegate];

        QGuiApplication app(argc, argv);
        tavero::macoshost::RegisterGeneratedPlugins(tavero::platform::PluginRegistry::instance());
        tavero::macoshost::MainWindow window;
        // The application shows the window once its first screen is ready.
        QCoro::connect(tavero::runApp(window), &app, [] {});
        return app.exec();
    }
}

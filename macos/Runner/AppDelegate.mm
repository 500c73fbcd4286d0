#import "AppDelegate.h"

@implementation AppDelegate

// Closing the last window ends the application: no menu-bar-only state remains.
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication *)sender {
    return YES;
}

// Restorable window state is encoded securely.
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication *)app {
    return YES;
}

@end

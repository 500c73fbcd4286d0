#pragma once
#import <Cocoa/Cocoa.h>

// The application's delegate. Qt installs its own delegate and forwards to this one the
// messages it does not handle itself.
@interface AppDelegate : NSObject <NSApplicationDelegate>
@end

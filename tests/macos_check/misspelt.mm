// A deliberate mistake for the check to find: the selector's name is
// misspelt (the real one is setContentMinSize:).
#import <AppKit/AppKit.h>

void misspelt(NSWindow* window) {
    [window setContentMinSise:NSMakeSize(880, 600)];
}

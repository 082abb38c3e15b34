// Check only, never used by a real build: GNUstep's AppKit, plus the
// declarations of Apple's AppKit that GNUstep lacks, as Apple's
// documentation gives them.
#pragma once
#include_next <AppKit/AppKit.h>

@class UTType;

// NSApplication: - (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
@interface NSApplication (CheckActivationPolicy)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
@end

// NSUserInterfaceItemIdentification, adopted by NSWindow:
//   @property(copy) NSUserInterfaceItemIdentifier identifier;  (an NSString)
@interface NSWindow (CheckIdentifier)
- (NSString*)identifier;
- (void)setIdentifier:(NSString*)identifier;
@end

// NSSavePanel (macOS 11): @property(copy) NSArray<UTType *> *allowedContentTypes;
@interface NSSavePanel (CheckContentTypes)
- (NSArray*)allowedContentTypes;
- (void)setAllowedContentTypes:(NSArray*)allowedContentTypes;
@end

// NSAlert (macOS 10.9):
//   - (void)beginSheetModalForWindow:(NSWindow *)sheetWindow
//                  completionHandler:(void (^)(NSModalResponse returnCode))handler;
@interface NSAlert (CheckSheet)
- (void)beginSheetModalForWindow:(NSWindow*)sheetWindow
               completionHandler:(void (^)(NSModalResponse returnCode))handler;
@end

// NSPasteboard (macOS 10.6): - (NSInteger)clearContents;
@interface NSPasteboard (CheckClearContents)
- (NSInteger)clearContents;
@end

// The Edit menu's Redo action, answered along the responder chain by text
// views and web views: - (IBAction)redo:(id)sender;
@interface NSResponder (CheckRedo)
- (void)redo:(id)sender;
@end

// NSEvent (macOS 10.6):
//   + (id)addLocalMonitorForEventsMatchingMask:(NSEventMask)mask
//                                      handler:(NSEvent * (^)(NSEvent *event))block;
//   + (void)removeMonitor:(id)eventMonitor;
@interface NSEvent (CheckMonitors)
+ (id)addLocalMonitorForEventsMatchingMask:(unsigned long long)mask
                                   handler:(NSEvent* (^)(NSEvent* event))block;
+ (void)removeMonitor:(id)eventMonitor;
@end

// The constants' current names (macOS 10.12 and later); GNUstep has only the
// older ones, which name the same values.
static const NSBitmapImageFileType NSBitmapImageFileTypePNG = NSPNGFileType;
static const NSEventType NSEventTypeApplicationDefined = NSApplicationDefined;
static const NSUInteger NSEventModifierFlagOption = NSAlternateKeyMask;
static const NSUInteger NSEventModifierFlagCommand = NSCommandKeyMask;
static const unsigned long long NSEventMaskKeyDown = NSKeyDownMask;
static const NSAlertStyle NSAlertStyleWarning = NSWarningAlertStyle;
static const NSAlertStyle NSAlertStyleInformational = NSInformationalAlertStyle;

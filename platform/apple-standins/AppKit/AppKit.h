// Stand-in for the part of AppKit that this project uses, for the syntax and
// type check on Linux. Written from Apple's documentation
// (developer.apple.com/documentation/appkit) with the documented signatures;
// it declares only.
#pragma once

#include <Foundation/Foundation.h>

// NSPoint, NSSize, NSRect (CGPoint, CGSize, CGRect); NSMakeRect, NSMakeSize.
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
typedef CGSize NSSize;
typedef CGRect NSRect;
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return NSRect{{x, y}, {w, h}}; }
inline NSSize NSMakeSize(CGFloat w, CGFloat h) { return NSSize{w, h}; }

// NSApplicationActivationOptions; ignoring other applications is deprecated
// from macOS 14 on.
typedef NSUInteger NSApplicationActivationOptions;
enum : NSUInteger {
  NSApplicationActivateAllWindows = 1 << 0,
  NSApplicationActivateIgnoringOtherApps __attribute__((deprecated("no effect from macOS 14 on"))) = 1 << 1,
};

// NSRunningApplication: bundleIdentifier, bundleURL, processIdentifier,
// activateWithOptions:.
@interface NSRunningApplication : NSObject
@property(readonly, copy) NSString* bundleIdentifier;
@property(readonly, copy) NSURL* bundleURL;
@property(readonly) pid_t processIdentifier;
- (BOOL)activateWithOptions:(NSApplicationActivationOptions)options;
@end

// NSWorkspace: sharedWorkspace, runningApplications, frontmostApplication.
@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
@property(readonly, copy) NSArray<NSRunningApplication*>* runningApplications;
@property(readonly, strong) NSRunningApplication* frontmostApplication;
@end

// NSEventType, NSEventModifierFlags; NSEvent: type, keyCode, modifierFlags.
enum NSEventType : NSUInteger { NSEventTypeKeyDown = 10 };
typedef NSUInteger NSEventModifierFlags;
enum : NSUInteger { NSEventModifierFlagShift = 1 << 17, NSEventModifierFlagCommand = 1 << 20 };
@interface NSEvent : NSObject
@property(readonly) NSEventType type;
@property(readonly) unsigned short keyCode;
@property(readonly) NSEventModifierFlags modifierFlags;
@end

// NSAccessibilitySubrole, NSAccessibilityDialogSubrole; accessibilitySubrole (NSAccessibility).
typedef NSString* NSAccessibilitySubrole;
extern "C" NSAccessibilitySubrole const NSAccessibilityDialogSubrole;

// NSView: initWithFrame:, frame, hidden, addSubview:; accessibilityIdentifier (NSAccessibility).
@interface NSView : NSObject
- (instancetype)initWithFrame:(NSRect)frameRect;
@property NSRect frame;
@property(getter=isHidden) BOOL hidden;
- (void)addSubview:(NSView*)view;
@property(copy) NSString* accessibilityIdentifier;
@end

// NSControlStateValue (NSControlStateValueOn).
typedef NSInteger NSControlStateValue;
static const NSControlStateValue NSControlStateValueOn = 1;

// NSControl, NSButton: buttonWithTitle:target:action:,
// radioButtonWithTitle:target:action:, title, state, keyEquivalent.
@interface NSControl : NSView
@end
@interface NSButton : NSControl
+ (instancetype)buttonWithTitle:(NSString*)title target:(id)target action:(SEL)action;
+ (instancetype)radioButtonWithTitle:(NSString*)title target:(id)target action:(SEL)action;
@property(copy) NSString* title;
@property NSControlStateValue state;
@property(copy) NSString* keyEquivalent;
@end

// NSTextField: labelWithString:.
@interface NSTextField : NSControl
+ (instancetype)labelWithString:(NSString*)stringValue;
@end

// NSProgressIndicator: indeterminate, startAnimation:.
@interface NSProgressIndicator : NSView
@property(getter=isIndeterminate) BOOL indeterminate;
- (void)startAnimation:(id)sender;
@end

// NSMenu: initWithTitle:, autoenablesItems, addItem:.
@class NSMenuItem;
@interface NSMenu : NSObject
- (instancetype)initWithTitle:(NSString*)title;
@property BOOL autoenablesItems;
- (void)addItem:(NSMenuItem*)newItem;
@end

// NSMenuItem: initWithTitle:action:keyEquivalent:, title, target, enabled,
// keyEquivalent, keyEquivalentModifierMask, submenu.
@interface NSMenuItem : NSObject
- (instancetype)initWithTitle:(NSString*)string action:(SEL)selector keyEquivalent:(NSString*)charCode;
@property(copy) NSString* title;
@property(weak) id target;
@property(getter=isEnabled) BOOL enabled;
@property(copy) NSString* keyEquivalent;
@property NSEventModifierFlags keyEquivalentModifierMask;
@property(strong) NSMenu* submenu;
@end

// NSWindowStyleMask, NSBackingStoreType, NSWindowButton.
typedef NSUInteger NSWindowStyleMask;
enum : NSUInteger { NSWindowStyleMaskTitled = 1 << 0 };
enum NSBackingStoreType : NSUInteger { NSBackingStoreBuffered = 2 };
enum NSWindowButton : NSUInteger { NSWindowCloseButton, NSWindowMiniaturizeButton, NSWindowZoomButton };

// NSWindow: initWithContentRect:styleMask:backing:defer:, title,
// releasedWhenClosed, contentView, center, makeKeyAndOrderFront:, orderOut:,
// close, standardWindowButton:, accessibilitySubrole; keyDown: (NSResponder).
@interface NSWindow : NSObject
- (instancetype)initWithContentRect:(NSRect)contentRect
                          styleMask:(NSWindowStyleMask)style
                            backing:(NSBackingStoreType)backingStoreType
                              defer:(BOOL)flag;
@property(copy) NSString* title;
@property(getter=isReleasedWhenClosed) BOOL releasedWhenClosed;
@property(strong) __kindof NSView* contentView;
- (void)center;
- (void)makeKeyAndOrderFront:(id)sender;
- (void)orderOut:(id)sender;
- (void)close;
- (NSButton*)standardWindowButton:(NSWindowButton)b;
- (NSAccessibilitySubrole)accessibilitySubrole;
- (void)keyDown:(NSEvent*)event;
@end

// NSMenuItemValidation: validateMenuItem:.
@protocol NSMenuItemValidation
- (BOOL)validateMenuItem:(NSMenuItem*)menuItem;
@end

// NSApplicationDelegate: applicationDidFinishLaunching:,
// applicationDidBecomeActive:, applicationDidResignActive:.
@protocol NSApplicationDelegate
@optional
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
- (void)applicationDidBecomeActive:(NSNotification*)notification;
- (void)applicationDidResignActive:(NSNotification*)notification;
@end

// NSApplicationActivationPolicy.
enum NSApplicationActivationPolicy : NSInteger { NSApplicationActivationPolicyRegular = 0 };

// NSModalSession, NSModalResponse (NSModalResponseContinue).
typedef struct _NSModalSession* NSModalSession;
typedef NSInteger NSModalResponse;
static const NSModalResponse NSModalResponseContinue = -1002;

// NSApplication: sharedApplication, delegate, mainMenu, setActivationPolicy:,
// run, sendEvent:, terminate:, runModalForWindow:, stopModal,
// beginModalSessionForWindow:, runModalSession:, endModalSession:, hide:,
// active, activate (macOS 14), activateIgnoringOtherApps: (deprecated from
// macOS 14 on), deactivate; NSApp.
@interface NSApplication : NSObject
@property(class, readonly, strong) __kindof NSApplication* sharedApplication;
@property(weak) id<NSApplicationDelegate> delegate;
@property(strong) NSMenu* mainMenu;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)run;
- (void)sendEvent:(NSEvent*)event;
- (void)terminate:(id)sender;
- (NSModalResponse)runModalForWindow:(NSWindow*)window;
- (void)stopModal;
- (NSModalSession)beginModalSessionForWindow:(NSWindow*)window;
- (NSModalResponse)runModalSession:(NSModalSession)session;
- (void)endModalSession:(NSModalSession)session;
- (void)hide:(id)sender;
@property(readonly, getter=isActive) BOOL active;
- (void)activate __attribute__((availability(macos, introduced = 14.0)));
- (void)activateIgnoringOtherApps:(BOOL)flag __attribute__((deprecated("use activate from macOS 14 on")));
- (void)deactivate;
@end
extern "C" __kindof NSApplication* NSApp;

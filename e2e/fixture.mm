// Test equipment, never shipped: an application that shows what clapper
// relies on of Premiere, through AppKit's own Accessibility: the Edit menu
// with Select All and Deselect All, the Clip menu with Synchronize..., the
// Window menu with a Timelines submenu, the Synchronize Clips dialog, a
// progress window after OK and, when asked, an error alert. Its bundle
// identifier begins with what clapper looks for.
//
//   premiere-fixture --mode normal|error|focus|disabled|modal|validate|hang --log FILE
//
// normal: everything enabled. error: the alert follows the progress window.
// focus: Synchronize stays disabled until a timeline has the focus (its
// Timelines entry pressed, or Shift-3). disabled: Synchronize never enables.
// modal: as Premiere is expected to, the Synchronize command runs the dialog
// in a modal loop inside its menu action, and OK runs the progress inside
// its own action, so that both presses are answered only when those end.
// validate: as focus, but the Clip menu validates its items the Cocoa way
// (validateMenuItem:, whenever AppKit updates the menu), so Synchronize's
// AXEnabled follows the focus only once AppKit asks. hang: everything
// enabled, and a Hang item in the application menu after which the
// application stops answering for 60 seconds (for e2e/probe, which presses
// it once it has read what it needs).
// In every mode the application menu also holds Hide, which hides the
// fixture without activating another application; Activate and Deactivate,
// with which it puts itself in front or behind while its windows stay
// visible (from macOS 14 on only the application itself may); Close All
// Windows, which closes and frees them; and Order Out All Windows, which
// only takes them off the screen, as every dismissal here does.
// Each line of FILE tells what was pressed or typed, in order: "key N" for
// each key event the application received, "shift-3 acted" when Shift-3
// reached the timeline window's responder chain, "became active" and
// "resigned active" as AppKit tells them.
#import <AppKit/AppKit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char* const modes[] = {"normal", "error", "focus", "disabled", "modal", "validate", "hang"};

// How long OK's progress runs inside its action in the modal mode: longer
// than the default messaging timeout, so that clapper's press of OK is
// given up before the action returns.
constexpr auto modalProgress = std::chrono::seconds(8);

}  // namespace

// Keys arrive here whichever window has the focus, also in the alert.
@interface FixtureApplication : NSApplication
@end

// The timeline: Shift-3 acts only when AppKit gives the key to this window,
// as a panel's shortcut in Premiere does, not whenever the application
// receives it.
@interface TimelineWindow : NSWindow
@end

// The alert: blocking by its subrole, as Premiere's alerts are, and with
// its OK as the only button (the title bar's buttons are hidden).
@interface AlertWindow : NSWindow
@end

@implementation AlertWindow
- (NSAccessibilitySubrole)accessibilitySubrole {
  return NSAccessibilityDialogSubrole;
}
@end

@interface Fixture : NSObject <NSApplicationDelegate, NSMenuItemValidation>
- (instancetype)initWithMode:(const std::string&)mode log:(const std::string&)log;
- (void)typed:(NSEvent*)event;
- (void)focusByKey;
@end

@implementation Fixture {
  std::string _mode;
  std::string _log;
  bool _selected;  // clips selected: Deselect All is enabled only then
  bool _focused;   // a timeline has the focus
  NSMenuItem* _deselect;
  NSMenuItem* _synchronize;
  NSWindow* _timeline;
  NSWindow* _dialog;
  NSButton* _audio;
  NSWindow* _progress;
  NSWindow* _alert;
}

- (instancetype)initWithMode:(const std::string&)mode log:(const std::string&)log {
  if ((self = [super init])) {
    _mode = mode;
    _log = log;
    // The user selected the clips before starting the run.
    _selected = true;
  }
  return self;
}

// One line, written through at once: the test reads the file while the
// fixture runs, and ends it with a signal.
- (void)note:(NSString*)line {
  FILE* file = std::fopen(_log.c_str(), "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.UTF8String);
  std::fclose(file);
}

- (NSMenuItem*)item:(NSString*)title action:(SEL)action in:(NSMenu*)menu {
  NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:title action:action keyEquivalent:@""];
  item.target = self;
  [menu addItem:item];
  return item;
}

// A label whose text holds a lone surrogate (U+D800 between "A" and "B"),
// which no UTF-8 can carry; clapper's report must stay valid all the same.
- (NSTextField*)oddLabel:(NSRect)frame {
  const unichar units[] = {'A', 0xD800, 'B'};
  NSTextField* label = [NSTextField labelWithString:[NSString stringWithCharacters:units length:3]];
  label.frame = frame;
  // Found by the probe whatever text arrives.
  label.accessibilityIdentifier = @"odd-label";
  return label;
}

// Whether the Synchronize command can run now, whatever its menu item shows.
- (bool)synchronizable {
  if (_mode == "disabled") return false;
  if (_mode == "focus" || _mode == "validate") return _focused;
  return true;
}

- (BOOL)validateMenuItem:(NSMenuItem*)item {
  if (item != _synchronize) return YES;
  const bool can = [self synchronizable];
  [self note:can ? @"validated Synchronize enabled" : @"validated Synchronize disabled"];
  return can ? YES : NO;
}

// A top-level menu; its items keep the enabled state they are given.
- (NSMenu*)menu:(NSString*)title in:(NSMenu*)bar {
  NSMenu* menu = [[NSMenu alloc] initWithTitle:title];
  menu.autoenablesItems = NO;
  NSMenuItem* top = [[NSMenuItem alloc] initWithTitle:title action:nil keyEquivalent:@""];
  top.submenu = menu;
  [bar addItem:top];
  return menu;
}

- (void)buildMenus {
  NSMenu* bar = [[NSMenu alloc] initWithTitle:@""];
  NSMenu* app = [self menu:@"Premiere Fixture" in:bar];
  [self item:@"Hide Premiere Fixture" action:@selector(hideAll:) in:app];
  [self item:@"Activate Premiere Fixture" action:@selector(activateSelf:) in:app];
  [self item:@"Deactivate Premiere Fixture" action:@selector(deactivateSelf:) in:app];
  [self item:@"Close All Windows" action:@selector(closeAll:) in:app];
  [self item:@"Order Out All Windows" action:@selector(orderOutAll:) in:app];
  if (_mode == "hang") [self item:@"Hang" action:@selector(hangSoon:) in:app];
  [app addItem:[[NSMenuItem alloc] initWithTitle:@"Quit" action:@selector(terminate:) keyEquivalent:@"q"]];

  NSMenu* edit = [self menu:@"Edit" in:bar];
  NSMenuItem* all = [self item:@"Select All" action:@selector(selectAll:) in:edit];
  all.keyEquivalent = @"a";
  all.keyEquivalentModifierMask = NSEventModifierFlagCommand;
  _deselect = [self item:@"Deselect All" action:@selector(deselectAll:) in:edit];
  _deselect.keyEquivalent = @"a";
  _deselect.keyEquivalentModifierMask = NSEventModifierFlagCommand | NSEventModifierFlagShift;
  _deselect.enabled = _selected;

  NSMenu* clip = [self menu:@"Clip" in:bar];
  // Cocoa's default: AppKit asks validateMenuItem: when it updates the menu.
  clip.autoenablesItems = _mode == "validate" ? YES : NO;
  [self item:@"Speed/Duration..." action:@selector(other:) in:clip];
  _synchronize = [self item:@"Synchronize..." action:@selector(synchronize:) in:clip];
  _synchronize.enabled = [self synchronizable] ? YES : NO;

  NSMenu* window = [self menu:@"Window" in:bar];
  NSMenuItem* timelines = [self item:@"Timelines" action:nil in:window];
  NSMenu* open = [[NSMenu alloc] initWithTitle:@"Timelines"];
  open.autoenablesItems = NO;
  [self item:@"Sequence 01" action:@selector(timeline:) in:open];
  [self item:@"Sequence 02" action:@selector(timeline:) in:open];
  timelines.submenu = open;

  NSApp.mainMenu = bar;
}

- (NSWindow*)window:(NSString*)title size:(NSSize)size {
  return [self window:title size:size kind:[NSWindow class]];
}

- (NSWindow*)window:(NSString*)title size:(NSSize)size kind:(Class)kind {
  NSWindow* window = [[kind alloc] initWithContentRect:NSMakeRect(0, 0, size.width, size.height)
                                                 styleMask:NSWindowStyleMaskTitled
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  window.title = title;
  window.releasedWhenClosed = NO;
  [window center];
  return window;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  [self buildMenus];
  _timeline = [self window:@"Timeline: Sequence 01" size:NSMakeSize(640, 240) kind:[TimelineWindow class]];
  [_timeline.contentView addSubview:[self oddLabel:NSMakeRect(20, 200, 200, 20)]];
  [_timeline makeKeyAndOrderFront:nil];
  [self note:[NSString stringWithFormat:@"ready %s%s", _mode.c_str(), NSApp.active ? " in front" : " behind"]];
}

// Asked through Accessibility: the press is answered first, then the hang.
- (void)hangSoon:(id)sender {
  [self note:@"hang asked"];
  [self performSelector:@selector(hang) withObject:nil afterDelay:0.2];
}

- (void)hideAll:(id)sender {
  [self note:@"hidden"];
  [NSApp hide:nil];
}

- (void)activateSelf:(id)sender {
  [self note:@"activate asked"];
  // From macOS 14 on, activation is a request that the system grants an
  // application for itself; before it, ignoring other applications did.
  if (@available(macOS 14.0, *)) {
    [NSApp activate];
  } else {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    [NSApp activateIgnoringOtherApps:YES];
#pragma clang diagnostic pop
  }
}

// Behind another application, its windows still on the screen: where
// Premiere sits while the user looks at something else.
- (void)deactivateSelf:(id)sender {
  [self note:@"deactivate asked"];
  [NSApp deactivate];
}

- (void)applicationDidBecomeActive:(NSNotification*)notification {
  [self note:@"became active"];
}

- (void)applicationDidResignActive:(NSNotification*)notification {
  [self note:@"resigned active"];
}

// Closed for real: once AppKit lets go, nothing holds the windows, so an
// element kept to one refers to a window that no longer exists. A window not
// made yet is nil, which takes the message as nothing.
- (void)closeAll:(id)sender {
  NSWindow* const windows[] = {_timeline, _dialog, _progress, _alert};
  for (NSWindow* window : windows) [window close];
  _timeline = _dialog = _progress = _alert = nil;
  [self note:@"windows closed"];
}

- (void)orderOutAll:(id)sender {
  NSWindow* const windows[] = {_timeline, _dialog, _progress, _alert};
  for (NSWindow* window : windows) [window orderOut:nil];
  [self note:@"windows ordered out"];
}

// The main thread busy elsewhere: nothing is answered meanwhile.
- (void)hang {
  [self note:@"hanging"];
  std::this_thread::sleep_for(std::chrono::seconds(60));
  [self note:@"hang over"];
}

- (void)focus {
  [self note:@"focus"];
  _focused = true;
  // The validating menu learns of it only when AppKit next asks.
  if (_mode == "focus") _synchronize.enabled = YES;
}

- (void)typed:(NSEvent*)event {
  const bool shift = (event.modifierFlags & NSEventModifierFlagShift) != 0;
  [self note:[NSString stringWithFormat:@"key %d%s", event.keyCode, shift ? " shift" : ""]];
}

// Shift-3 gives the timeline panel the focus, as in Premiere.
- (void)focusByKey {
  [self note:@"shift-3 acted"];
  [self focus];
}

- (void)selectAll:(id)sender {
  [self note:@"menu Select All"];
  _selected = true;
  _deselect.enabled = YES;
}

- (void)deselectAll:(id)sender {
  [self note:@"menu Deselect All"];
  _selected = false;
  _deselect.enabled = NO;
}

- (void)other:(id)sender {
  [self note:@"menu other"];
}

- (void)timeline:(NSMenuItem*)sender {
  [self note:[@"timeline " stringByAppendingString:sender.title]];
  // As choosing a timeline in Premiere brings its panel forward.
  [_timeline makeKeyAndOrderFront:nil];
  [self focus];
}

- (void)synchronize:(id)sender {
  // A command that cannot run does nothing, whoever asks.
  if (![self synchronizable]) {
    [self note:@"menu Synchronize ignored"];
    return;
  }
  [self note:@"menu Synchronize"];
  if (_mode == "modal") {
    [self showDialog];
    // Inside the menu action: it returns, and the press is answered, only
    // once the dialog's loop ends.
    [self note:@"modal begins"];
    [NSApp runModalForWindow:_dialog];
    [self note:@"modal ends"];
    return;
  }
  // After the press has been answered, as a menu command's window comes.
  [self performSelector:@selector(showDialog) withObject:nil afterDelay:0.2];
}

- (void)showDialog {
  _dialog = [self window:@"Synchronize Clips" size:NSMakeSize(360, 220)];
  NSView* content = _dialog.contentView;
  NSTextField* heading = [NSTextField labelWithString:@"Synchronize Point"];
  heading.frame = NSMakeRect(20, 180, 200, 20);
  [content addSubview:heading];
  [content addSubview:[self oddLabel:NSMakeRect(240, 180, 100, 20)]];
  NSArray<NSString*>* points = @[ @"Clip Start", @"Clip End", @"Timecode", @"Audio" ];
  CGFloat y = 150;
  for (NSString* point in points) {
    NSButton* radio = [NSButton radioButtonWithTitle:point target:self action:@selector(radio:)];
    radio.frame = NSMakeRect(20, y, 200, 20);
    if ([point isEqualToString:@"Clip Start"]) radio.state = NSControlStateValueOn;
    if ([point isEqualToString:@"Audio"]) _audio = radio;
    [content addSubview:radio];
    y -= 26;
  }
  NSButton* cancel = [NSButton buttonWithTitle:@"Cancel" target:self action:@selector(cancel:)];
  cancel.frame = NSMakeRect(160, 12, 90, 30);
  cancel.keyEquivalent = @"\033";
  [content addSubview:cancel];
  NSButton* ok = [NSButton buttonWithTitle:@"OK" target:self action:@selector(confirm:)];
  ok.frame = NSMakeRect(256, 12, 90, 30);
  ok.keyEquivalent = @"\r";
  [content addSubview:ok];
  [_dialog makeKeyAndOrderFront:nil];
  [self note:@"dialog shown"];
}

- (void)radio:(NSButton*)sender {
  [self note:[@"radio " stringByAppendingString:sender.title]];
}

- (void)cancel:(id)sender {
  [self note:@"cancel"];
  [_dialog orderOut:nil];
  if (_mode == "modal") [NSApp stopModal];
}

- (void)confirm:(id)sender {
  const bool audio = _audio.state == NSControlStateValueOn;
  [self note:audio ? @"ok Audio" : @"ok other"];
  [_dialog orderOut:nil];
  _progress = [self window:@"Progress" size:NSMakeSize(320, 80)];
  NSProgressIndicator* bar = [[NSProgressIndicator alloc] initWithFrame:NSMakeRect(20, 30, 280, 20)];
  bar.indeterminate = YES;
  [_progress.contentView addSubview:bar];
  [bar startAnimation:nil];
  [_progress makeKeyAndOrderFront:nil];
  if (_mode != "modal") {
    [self performSelector:@selector(finish) withObject:nil afterDelay:1.5];
    return;
  }
  // The work inside OK's action, in a modal session of the progress
  // window; then the dialog's loop, which this action runs in, ends too.
  NSModalSession session = [NSApp beginModalSessionForWindow:_progress];
  const auto end = std::chrono::steady_clock::now() + modalProgress;
  while (std::chrono::steady_clock::now() < end) {
    if ([NSApp runModalSession:session] != NSModalResponseContinue) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  [NSApp endModalSession:session];
  [self finish];
  [NSApp stopModal];
}

- (void)finish {
  [_progress orderOut:nil];
  [self note:@"progress done"];
  if (_mode == "error") [self showAlert];
}

- (void)showAlert {
  _alert = [[AlertWindow alloc] initWithContentRect:NSMakeRect(0, 0, 360, 130)
                                          styleMask:NSWindowStyleMaskTitled
                                            backing:NSBackingStoreBuffered
                                              defer:NO];
  _alert.releasedWhenClosed = NO;
  for (NSWindowButton kind : {NSWindowCloseButton, NSWindowMiniaturizeButton, NSWindowZoomButton}) {
    [_alert standardWindowButton:kind].hidden = YES;
  }
  NSView* content = _alert.contentView;
  NSTextField* title = [NSTextField labelWithString:@"Synchronize failed"];
  title.frame = NSMakeRect(20, 96, 320, 20);
  [content addSubview:title];
  NSTextField* detail = [NSTextField labelWithString:@"The clips have no common audio."];
  detail.frame = NSMakeRect(20, 70, 320, 20);
  [content addSubview:detail];
  NSButton* ok = [NSButton buttonWithTitle:@"OK" target:self action:@selector(dismiss:)];
  ok.frame = NSMakeRect(256, 12, 90, 30);
  [content addSubview:ok];
  [_alert center];
  [_alert makeKeyAndOrderFront:nil];
  [self note:@"alert shown"];
}

- (void)dismiss:(id)sender {
  [self note:@"alert OK"];
  [_alert orderOut:nil];
}

@end

@implementation TimelineWindow
- (void)keyDown:(NSEvent*)event {
  const bool shift = (event.modifierFlags & NSEventModifierFlagShift) != 0;
  if (event.keyCode == 20 && shift) {
    [(Fixture*)NSApp.delegate focusByKey];
    return;
  }
  [super keyDown:event];
}
@end

@implementation FixtureApplication
- (void)sendEvent:(NSEvent*)event {
  if (event.type == NSEventTypeKeyDown) [(Fixture*)self.delegate typed:event];
  [super sendEvent:event];
}
@end

int main(int argc, char** argv) {
  std::string mode;
  std::string log;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--mode") == 0) mode = argv[i + 1];
    if (std::strcmp(argv[i], "--log") == 0) log = argv[i + 1];
  }
  const bool known = std::find(std::begin(modes), std::end(modes), mode) != std::end(modes);
  if (!known || log.empty()) {
    std::fprintf(stderr, "usage: premiere-fixture --mode normal|error|focus|disabled|modal|validate|hang --log FILE\n");
    return 2;
  }
  @autoreleasepool {
    NSApplication* app = [FixtureApplication sharedApplication];
    // The application holds its delegate weakly; this one must live as long as the run.
    __attribute__((objc_precise_lifetime)) Fixture* fixture = [[Fixture alloc] initWithMode:mode log:log];
    app.delegate = fixture;
    [app setActivationPolicy:NSApplicationActivationPolicyRegular];
    [app run];
  }
  return 0;
}

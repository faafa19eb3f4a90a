// Test equipment, never shipped: an application that shows what clapper
// relies on of Premiere, through AppKit's own Accessibility: the Edit menu
// with Select All and Deselect All, the Clip menu with Synchronize..., the
// Window menu with a Timelines submenu, the Synchronize Clips dialog, a
// progress window after OK and, when asked, an error alert. Its bundle
// identifier begins with what clapper looks for.
//
//   premiere-fixture --mode normal|error|focus|disabled --log FILE
//
// normal: everything enabled. error: the alert follows the progress window.
// focus: Synchronize stays disabled until a timeline has the focus (its
// Timelines entry pressed, or Shift-3). disabled: Synchronize never enables.
// Each line of FILE tells what was pressed or typed, in order.
#import <AppKit/AppKit.h>

#include <cstdio>
#include <cstring>
#include <string>

// Keys arrive here whichever window has the focus, also in the alert.
@interface FixtureApplication : NSApplication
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

@interface Fixture : NSObject <NSApplicationDelegate>
- (instancetype)initWithMode:(const std::string&)mode log:(const std::string&)log;
- (void)typed:(NSEvent*)event;
@end

@implementation Fixture {
  std::string _mode;
  std::string _log;
  bool _selected;  // clips selected: Deselect All is enabled only then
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
  [self item:@"Speed/Duration..." action:@selector(other:) in:clip];
  _synchronize = [self item:@"Synchronize..." action:@selector(synchronize:) in:clip];
  _synchronize.enabled = _mode == "normal" || _mode == "error";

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
  NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, size.width, size.height)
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
  _timeline = [self window:@"Timeline: Sequence 01" size:NSMakeSize(640, 240)];
  [_timeline makeKeyAndOrderFront:nil];
  [self note:[NSString stringWithFormat:@"ready %s", _mode.c_str()]];
}

- (void)focus {
  [self note:@"focus"];
  if (_mode == "focus") _synchronize.enabled = YES;
}

- (void)typed:(NSEvent*)event {
  const bool shift = (event.modifierFlags & NSEventModifierFlagShift) != 0;
  [self note:[NSString stringWithFormat:@"key %d%s", event.keyCode, shift ? " shift" : ""]];
  // Shift-3 gives the timeline panel the focus, as in Premiere.
  if (event.keyCode == 20 && shift) [self focus];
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
  [self focus];
}

- (void)synchronize:(id)sender {
  // A disabled command does nothing, whoever asks.
  if (!_synchronize.enabled) {
    [self note:@"menu Synchronize ignored"];
    return;
  }
  [self note:@"menu Synchronize"];
  // After the press has been answered, as a menu command's window comes.
  [self performSelector:@selector(showDialog) withObject:nil afterDelay:0.2];
}

- (void)showDialog {
  _dialog = [self window:@"Synchronize Clips" size:NSMakeSize(360, 220)];
  NSView* content = _dialog.contentView;
  NSTextField* heading = [NSTextField labelWithString:@"Synchronize Point"];
  heading.frame = NSMakeRect(20, 180, 320, 20);
  [content addSubview:heading];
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
  [self performSelector:@selector(finish) withObject:nil afterDelay:1.5];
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
  if ((mode != "normal" && mode != "error" && mode != "focus" && mode != "disabled") || log.empty()) {
    std::fprintf(stderr, "usage: premiere-fixture --mode normal|error|focus|disabled --log FILE\n");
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

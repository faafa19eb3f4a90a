// The running applications of the workspace, and their activation.
#import <AppKit/AppKit.h>

#include "platform/mac/cf.h"
#include "platform/backend.h"

namespace platform::backend {

// ARC manages the objects only within these functions; an Application
// outlives them, so it holds a retained bridge of its own.
static Application hold(NSRunningApplication* app) {
  if (app == nil) return {};
  return Application{std::shared_ptr<const void>(CFBridgingRetain(app), Release{})};
}

static NSRunningApplication* unwrap(const Application& app) {
  return (__bridge NSRunningApplication*)app.ref.get();
}

// No NSApplication runs in these programs, so there is no autorelease pool
// unless each call brings its own.

std::vector<Application> runningApplications() {
  std::vector<Application> apps;
  @autoreleasepool {
    for (NSRunningApplication* app in [NSWorkspace sharedWorkspace].runningApplications) {
      apps.push_back(hold(app));
    }
  }
  return apps;
}

std::optional<std::string> bundleIdentifier(const Application& app) {
  @autoreleasepool {
    NSString* identifier = unwrap(app).bundleIdentifier;
    if (identifier == nil) return std::nullopt;
    // The one conversion of all text; UTF8String would give NULL for text
    // that does not convert.
    return utf8((__bridge CFStringRef)identifier);
  }
}

std::int32_t processIdentifier(const Application& app) {
  @autoreleasepool {
    NSRunningApplication* running = unwrap(app);
    // A message to nil answers 0, which is a process; -1 is none.
    return running != nil ? running.processIdentifier : -1;
  }
}

bool activate(const Application& app, unsigned options) {
  @autoreleasepool {
    NSRunningApplication* running = unwrap(app);
    if (running == nil) return false;
    // Ignoring other applications is deprecated from macOS 14 on and has no
    // effect there; it is still asked for, for the systems where it counts.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    static_assert(activateIgnoringOtherApps == NSApplicationActivateIgnoringOtherApps);
    return [running activateWithOptions:static_cast<NSApplicationActivationOptions>(options)];
#pragma clang diagnostic pop
  }
}

std::optional<std::string> bundleVersion(const Application& app) {
  @autoreleasepool {
    NSURL* url = unwrap(app).bundleURL;
    NSBundle* bundle = url != nil ? [NSBundle bundleWithURL:url] : nil;
    id version = [bundle objectForInfoDictionaryKey:@"CFBundleShortVersionString"];
    if (![version isKindOfClass:[NSString class]]) return std::nullopt;
    return utf8((__bridge CFStringRef)version);
  }
}

std::optional<std::string> frontmostBundle() {
  @autoreleasepool {
    NSString* identifier = [NSWorkspace sharedWorkspace].frontmostApplication.bundleIdentifier;
    if (identifier == nil) return std::nullopt;
    return utf8((__bridge CFStringRef)identifier);
  }
}

std::string systemVersion() {
  // From the numbers, never from operatingSystemVersionString, which is
  // localized and not meant for parsing. Written as sw_vers writes it: the
  // patch only when there is one.
  const NSOperatingSystemVersion v = [NSProcessInfo processInfo].operatingSystemVersion;
  std::string text = "macOS " + std::to_string(v.majorVersion) + "." + std::to_string(v.minorVersion);
  if (v.patchVersion != 0) text += "." + std::to_string(v.patchVersion);
  return text;
}

}  // namespace platform::backend

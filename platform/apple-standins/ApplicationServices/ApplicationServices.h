// Stand-in for the Accessibility (HIServices) and Quartz event calls that
// this project makes, for the syntax and type check on Linux. Written from
// Apple's documentation (developer.apple.com/documentation/applicationservices
// and /coregraphics) with the documented signatures; it declares only.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <sys/types.h>

extern "C" {

// AXError and its constants.
enum AXError : std::int32_t {
  kAXErrorSuccess = 0,
  kAXErrorFailure = -25200,
  kAXErrorIllegalArgument = -25201,
  kAXErrorInvalidUIElement = -25202,
  kAXErrorInvalidUIElementObserver = -25203,
  kAXErrorCannotComplete = -25204,
  kAXErrorAttributeUnsupported = -25205,
  kAXErrorActionUnsupported = -25206,
  kAXErrorNotificationUnsupported = -25207,
  kAXErrorNotImplemented = -25208,
  kAXErrorNotificationAlreadyRegistered = -25209,
  kAXErrorNotificationNotRegistered = -25210,
  kAXErrorAPIDisabled = -25211,
  kAXErrorNoValue = -25212,
  kAXErrorParameterizedAttributeUnsupported = -25213,
  kAXErrorNotEnoughPrecision = -25214,
};

// AXUIElementRef, AXUIElementGetTypeID.
typedef const struct __AXUIElement* AXUIElementRef;
CFTypeID AXUIElementGetTypeID(void);

// AXUIElementCreateApplication, AXUIElementSetMessagingTimeout.
AXUIElementRef AXUIElementCreateApplication(pid_t pid);
AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds);

// AXUIElementCopyAttributeValue, AXUIElementCopyAttributeNames,
// AXUIElementCopyActionNames, AXUIElementPerformAction.
AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef* value);
AXError AXUIElementCopyAttributeNames(AXUIElementRef element, CFArrayRef* names);
AXError AXUIElementCopyActionNames(AXUIElementRef element, CFArrayRef* names);
AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action);

// AXIsProcessTrusted, AXIsProcessTrustedWithOptions, kAXTrustedCheckOptionPrompt.
Boolean AXIsProcessTrusted(void);
Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options);
extern CFStringRef kAXTrustedCheckOptionPrompt;

// CGEventRef, CGEventSourceRef, CGKeyCode, CGEventFlags (kCGEventFlagMaskShift).
typedef struct __CGEvent* CGEventRef;
typedef struct __CGEventSource* CGEventSourceRef;
typedef std::uint16_t CGKeyCode;
typedef std::uint64_t CGEventFlags;
enum : CGEventFlags { kCGEventFlagMaskShift = 0x00020000 };

// CGPreflightPostEventAccess (macOS 10.15).
bool CGPreflightPostEventAccess(void);

// CGEventCreateKeyboardEvent, CGEventSetFlags, CGEventPostToPid.
CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown);
void CGEventSetFlags(CGEventRef event, CGEventFlags flags);
void CGEventPostToPid(pid_t pid, CGEventRef event);

}  // extern "C"

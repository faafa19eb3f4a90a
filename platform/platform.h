// The boundary to the operating system: the only header that names it.
// Two backends implement it: platform/mac (Apple) and platform/sim (the
// simulated desktop of every other build and of every test), through
// boundary.cpp, where a recording of the run can listen (record.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// Accessibility error codes, as the Accessibility API returns them.
namespace error {
constexpr int success = 0;
constexpr int failure = -25200;
constexpr int illegalArgument = -25201;
constexpr int invalidElement = -25202;
constexpr int cannotComplete = -25204;
constexpr int attributeUnsupported = -25205;
constexpr int actionUnsupported = -25206;
constexpr int apiDisabled = -25211;
constexpr int noValue = -25212;
}  // namespace error

// What a backend throws when it cannot be used at all, before it has
// answered anything: on the simulated desktop, a scenario or actions file
// that cannot be used. It carries the one line that says why; the program
// decides what follows. It is no standard exception, so that nothing that
// catches those takes it for the failure of one step.
struct Unusable {
  std::string why;
};

// A retained Accessibility element; copies share one reference, released
// with the last copy. There is deliberately no operator==: identity is
// asked of the platform with same().
struct Element {
  std::shared_ptr<const void> ref;
  explicit operator bool() const { return ref != nullptr; }
};

struct Value;
using Values = std::vector<Value>;

// A value of a kind the programs do not take apart (a point, a range...):
// only the platform's description of it is kept.
struct Opaque {
  std::string description;
};

// An attribute value. monostate: the read gave no value.
struct Value {
  std::variant<std::monostate, std::string, bool, std::int64_t, double, Element, Values, Opaque> data;
};

// One attribute read: the Accessibility error code and the value, if any.
struct Read {
  int error = error::success;
  Value value;
};

Read copyAttribute(const Element& element, const std::string& name);
int performAction(const Element& element, const std::string& action);
Element createApplication(std::int32_t pid);
int setMessagingTimeout(const Element& element, float seconds);
bool same(const Element& a, const Element& b);
// Agrees with same(): elements that are the same hash alike, so that
// identity over many elements needs no comparison of every pair.
std::size_t hash(const Element& element);

// The names of an element's attributes, or of its actions, in the order the
// element lists them; the error code of the call, and no names on failure.
// Like a read, each is a call into the application.
struct Names {
  int error = error::success;
  std::vector<std::string> names;
};
Names attributeNames(const Element& element);
Names actionNames(const Element& element);

bool isTrusted(bool prompt);

// A running application of the workspace.
struct Application {
  std::shared_ptr<const void> ref;
};

std::vector<Application> runningApplications();
std::optional<std::string> bundleIdentifier(const Application& app);
std::int32_t processIdentifier(const Application& app);
bool activate(const Application& app, unsigned options);

constexpr unsigned activateIgnoringOtherApps = 2;
constexpr std::uint64_t shiftFlag = 0x20000;

// Creates one keyboard event and posts it to pid. With flags, the event's
// flags are replaced by that value; without, they stay as created.
// Returns false when the event could not be created (nothing was posted).
bool postKey(std::int32_t pid, std::uint16_t code, bool down, std::optional<std::uint64_t> flags);

// The operating system's name and version, for the record of a capture.
std::string systemVersion();

// For the record of a run, what support asks of the Mac beyond its system;
// none is a call of the run, and none is recorded. The version that the
// bundle of a running application gives (CFBundleShortVersionString), none
// where it gives none; whether this process may post keyboard events
// (CGPreflightPostEventAccess, which can be false while Accessibility is
// granted); the bundle identifier of the application in front, none when
// no application is or it has no bundle identifier.
std::optional<std::string> bundleVersion(const Application& app);
bool mayPostEvents();
std::optional<std::string> frontmostBundle();

// Monotonic clock and sleep, in microseconds. All waiting goes through
// these two, so that the simulated desktop can run on virtual time.
std::int64_t now();
void sleep(std::int64_t microseconds);

// The clock's last microsecond: it stops there instead of wrapping, and so
// does every sum of times on it.
constexpr std::int64_t clockEnd = INT64_MAX;
constexpr std::int64_t later(std::int64_t t, std::int64_t duration) {
  return duration > clockEnd - t ? clockEnd : t + duration;
}

// Seconds given from outside (a scenario, an option) as a duration on the
// clock, whole microseconds with halves away from zero: longer than the
// clock counts is its end, less than nothing is none.
inline std::int64_t microseconds(double seconds) {
  const double us = seconds * 1e6;
  if (!(us > 0)) return 0;
  // Every double below 2^63 rounds to a time that the clock holds.
  return us < 0x1p63 ? std::llround(us) : clockEnd;
}

}  // namespace platform

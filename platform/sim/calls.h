// The calls into the simulated desktop on plain handles: their timing,
// hangs, timeouts, failures, action lines, counts and the rules they fire.
// platform.cpp turns them into the boundary's values; the Apple C functions
// of platform/apple-standins answer through the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/sim/scenario.h"

namespace platform::sim {

// What an element points to. generation ties it to one loaded desktop, so a
// handle kept across a reload cannot alias a node of the new one.
struct Handle {
  std::uint64_t generation = 0;
  int node = -1;         // -1: the application element of a pid no app has
  int owner = -1;        // the app it was read from
  std::int32_t pid = 0;  // of owner, or the pid that no app has
};

// What a failed read, and one that succeeds without a value, hold.
const StoredValue& noValue();

// One attribute read. value is the attribute as stored (never holding a
// Failure), valid until the next call into the desktop; a failure and a
// success without a value hold noValue(), so there is always one to look at.
struct StoredRead {
  int error = error::success;
  std::reference_wrapper<const StoredValue> value = noValue();
  Handle base;  // an element in value is this handle with the element's node
};

// A null handle is an illegal argument, as a null reference is on a Mac.
StoredRead read(const Handle* element, const std::string& attribute);
Handle elementOf(const StoredRead& read, const Ref& ref);
int perform(const Handle* element, const std::string& action);
Handle application(std::int32_t pid);
int setTimeout(const Handle* element, float seconds);
bool same(const Handle* a, const Handle* b);
std::size_t hash(const Handle* element);
Names attributeNames(const Handle* element);
Names actionNames(const Handle* element);
bool trusted(bool prompt);
void key(std::int32_t pid, std::uint16_t code, bool down, std::optional<std::uint64_t> flags);
std::int64_t clock();
void sleep(std::int64_t microseconds);

}  // namespace platform::sim

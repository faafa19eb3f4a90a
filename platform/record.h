// A recording of the run at the boundary: every call that asks the
// operating system something or changes what it shows, with what it
// answered and the clock before and after it, handed to one listener.
// Identity, hashes and the clock itself are not calls here: they ask
// nothing of an application.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::record {

enum class Kind {
  trust, apps, bundle, pid, activate, application, read, perform, timeout, attributeNames, actionNames, key, sleep
};

// One call; the pointers are valid during the listener's call only.
struct Call {
  Kind kind = Kind::trust;
  std::int64_t start = 0;  // now() before and after the call
  std::int64_t end = 0;
  const Element* element = nullptr;  // read, perform, timeout, names; the result of application
  const Application* app = nullptr;  // bundle, pid, activate
  const std::vector<Application>* apps = nullptr;
  const std::string* name = nullptr;  // the attribute or the action
  const Read* read = nullptr;
  const Names* names = nullptr;
  const std::optional<std::string>* bundle = nullptr;
  int code = 0;                // the error code of perform and timeout
  bool yes = false;            // trust: the prompt was asked for; key: down; activate, key: the result
  std::int32_t pid = 0;        // application, pid, key
  std::uint16_t key = 0;
  std::optional<std::uint64_t> flags;
  unsigned options = 0;        // activate
  float seconds = 0;           // timeout
  std::int64_t asked = 0;      // sleep: microseconds asked for
  std::string label;           // perform: the name a backend gave the element (named below)
  bool result = false;         // trust's answer
};

// What hears the calls: a trace's session.
struct Listener {
  virtual void heard(const Call& call) = 0;

 protected:
  ~Listener() = default;
};

// The one listener of the process, or none (nullptr); the caller keeps it
// alive while it listens.
void listen(Listener* listener);
Listener* listener();

// A backend whose desktop names its elements in records of its own (the
// simulated desktop's action lines) tells here the name of the element
// that the action in progress is performed on, so that a replay of the
// recording names it alike.
void named(const std::string& name);
// The name told since the last call, and none from here on.
std::string takeLabel();

}  // namespace platform::record

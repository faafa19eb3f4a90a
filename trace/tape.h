// The recording of a run, as trace/recording.cpp gathers it from the
// boundary's calls and trace/timing.cpp times it, and as trace/scenario.cpp
// writes it: elements as the platform's identity decides, each attribute at
// its first answer and at every answer that differed, the answer's moment on
// the replay's own clock (or the press or key it came with), and the hangs
// that make each call last as long as it did.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ax/identity.h"
#include "platform/platform.h"

namespace trace {

// An answer as the scenario writes it; an element is {"ref": node index}.
using Json = nlohmann::json;

constexpr std::int64_t defaultTimeout = 6'000'000;

struct Slot {
  std::string attribute;
  Json initial;
  Json last;  // null: the initial answer
  std::int64_t lastEnd = 0;  // when the replay answers the last read
  std::uint64_t lastCall = 0;
};

struct Node {
  platform::Element element;
  int app = -1;
  bool root = false;  // an application element
  std::string label;  // the backend's name for it
  std::int64_t timeout = defaultTimeout;
  std::vector<Slot> slots;
  bool pressWorked = false;
  bool pressUnsupported = false;
};

struct App {
  platform::Application application;
  std::optional<std::string> bundle;
  bool bundleRead = false;
  std::optional<std::int32_t> pid;
  int root = -1;
};

// A press performed, or a key pressed down: what changed with it, at once.
struct Event {
  int node = -1;  // the element pressed; -1 for a key
  std::int32_t pid = 0;
  std::uint16_t code = 0;
  int flags = 0;  // a key's: 0 none, 1 exactly Shift, 2 others
  std::int64_t at = 0;  // when its rules fire, on the replay's clock
  bool stall = false;
  bool changes = false;
};

// A set, a close or a hang.
struct Change {
  std::int64_t at = 0;  // on the replay's clock, unless event
  int event = -1;
  bool close = false;
  std::int64_t hang = 0;  // > 0: a hang of that long, of app
  int app = -1;
  int node = -1;
  std::string attribute;
  Json value;
};

// The last call on an app that a hang holds: where its wait for a hang ended.
struct Waited {
  std::int64_t until = -1;
  std::uint64_t call = 0;
  bool timedOut = false;  // it failed at its messaging timeout: a longer hang ends it alike
};

// The last call that took time, as long as nothing after it took time of
// its own but sleeps (keys and calls that ask no application take none).
// A sleep that lasted longer than asked, or a call that cannot last here as
// long as it did, has it end later instead, so that the clock after them is
// the run's.
struct Played {
  std::uint64_t call = 0;  // 0: none
  int node = -1;
  std::int64_t start = 0;
  std::int64_t want = 0;  // how long it lasted, as played so far
  std::int64_t end = 0;
  bool stall = false;
  int change = -1;  // its hang among the changes
  Waited before;    // its app's, and the last event, when it started
  int lastEvent = -1;
  std::uint64_t lastEventCall = 0;
  int event = -1;         // the press it performed
  std::vector<int> keys;  // the keys pressed since
};

// An action line the replay writes; a press names its node at the end.
struct Line {
  std::string text;
  int node = -1;
  bool failed = false;
};

struct Tape {
  std::vector<App> apps;
  std::vector<Node> nodes;
  ax::IdentityIndex identities;  // of nodes
  bool trusted = true;
  std::int64_t origin = 0;  // the clock at the start; the replay's 0
  std::int64_t clock = 0;   // the replay's
  std::int64_t lastEnd = 0;  // of the last call, on the replay's clock
  std::int64_t latency = 0;
  bool latencyKnown = false;
  bool realClock = false;  // a call that asks no application took time
  std::uint64_t calls = 0;
  int lastEvent = -1;
  std::uint64_t lastEventCall = 0;
  std::vector<Event> events;
  std::vector<Change> changes;
  std::unordered_map<int, Waited> waited;  // by app
  Played played;
  std::vector<Line> lines;
  std::uint64_t inexact = 0;  // calls the replay cannot give as they were
};

}  // namespace trace

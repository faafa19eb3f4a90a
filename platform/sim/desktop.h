// The running simulated desktop: a scenario's model plus the virtual clock,
// hangs, failing attributes, closed windows and the rules that react to
// presses, keys and time.
#pragma once

#include <cstdint>
#include <optional>
#include <queue>
#include <vector>

#include "platform/sim/scenario.h"

namespace platform::sim {

constexpr std::int64_t defaultTimeout = 6'000'000;

// Effects of one rule firing, waiting for their time.
struct Pending {
  std::int64_t time = 0;
  std::uint64_t order = 0;
  int rule = -1;
  int app = -1;
  bool operator>(const Pending& o) const { return time != o.time ? time > o.time : order > o.order; }
};

struct ActiveFail {
  int node = -1;
  int attribute = -1;
  int code = 0;
  std::int64_t end = 0;
};

struct Desktop {
  Scenario scenario;
  std::int64_t now = 0;
  std::vector<std::int64_t> hangEnd;  // per app
  std::vector<std::int64_t> timeout;  // per node
  std::vector<char> closed;           // per node
  std::vector<int> openedIn;          // per node: the app an open effect added it to, or -1
  std::vector<char> gone;             // per node, while goneValid
  bool goneValid = false;
  std::vector<ActiveFail> fails;
  std::vector<std::int64_t> fired;  // per rule
  std::vector<int> atRules;         // by time, then rule order
  size_t nextAt = 0;
  std::vector<int> pressRules;
  std::vector<int> keyRules;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
  std::uint64_t scheduled = 0;
  int firstUiApp = -1;
};

Desktop makeDesktop(Scenario scenario);

// Moves the clock to t, applying everything due on the way in time order.
void advanceTo(Desktop& desktop, std::int64_t t);

// What every call does first: the effects due at the clock's time apply,
// since a press, a key or a rule of this very instant may have scheduled
// some for now. Calls that never reach enterCall (the workspace, the trust
// check, same) rely on this alone.
inline void catchUp(Desktop& desktop) { advanceTo(desktop, desktop.now); }

// The waiting part of an Accessibility call on an element of app `owner`:
// effects due now, a hang (up to the element's messaging timeout), then the
// latency. False when the call timed out.
bool enterCall(Desktop& desktop, int owner, int node);

bool isGone(Desktop& desktop, int node);
std::optional<int> failingCode(const Desktop& desktop, int node, int attribute);
int appOfPid(const Desktop& desktop, std::int32_t pid);
int appOfRoot(const Desktop& desktop, int node);

// The app of an element read from app `readFrom`: a window belongs to the
// app it was opened in, however it is reached.
int ownerOf(const Desktop& desktop, int node, int readFrom);

// True when a stall rule fired: the press is answered only at the element's
// messaging timeout.
bool pressed(Desktop& desktop, int node, int owner);
void keyDown(Desktop& desktop, std::int32_t pid, std::uint16_t code, std::optional<std::uint64_t> flags);

}  // namespace platform::sim

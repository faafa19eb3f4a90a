#include "trace/timing.h"

#include <algorithm>

namespace trace {

namespace {

using platform::record::Call;
using platform::record::Kind;

// A hang from start on, with the wait and the event before the call that
// it holds; its place among the changes. One due at the very moment that
// the last call of its app ended its wait would extend that wait (the
// latency 0): it comes with the press or key after that call instead,
// lasting as long from there.
int addHang(Tape& r, std::int64_t start, std::int64_t duration, int app, const Played& call) {
  Change c;
  c.hang = duration;
  c.app = app;
  c.at = start;
  const Waited& last = call.before;
  if (last.until == start && !last.timedOut) {
    if (call.lastEvent >= 0 && call.lastEventCall >= last.call) {
      Event& e = r.events[static_cast<size_t>(call.lastEvent)];
      c.event = call.lastEvent;
      c.hang = std::max<std::int64_t>(1, platform::later(start, duration) - e.at);
      e.changes = true;
    } else {
      ++r.inexact;
    }
  }
  r.changes.push_back(std::move(c));
  return static_cast<int>(r.changes.size() - 1);
}

struct Timing {
  std::int64_t hang = 0;
  std::int64_t end = 0;
};

// A call that waits out a hang and takes the latency: played as lasting as
// long as it did, with a hang of the rest, never one the call would time
// out on. A stalled press lasts at least its element's messaging timeout.
Timing timing(const Tape& r, std::int64_t start, std::int64_t want, std::int64_t timeout, bool stall) {
  Timing t;
  t.hang = std::clamp(want - r.latency, std::int64_t{0}, timeout);
  t.end = platform::later(platform::later(start, t.hang), r.latency);
  if (stall) {
    if (want <= timeout) t.hang = 0;
    t.end = std::max(platform::later(start, timeout), platform::later(platform::later(start, t.hang), r.latency));
  }
  return t;
}

}  // namespace

// The last call that took time lasts up to by longer, as far as its
// messaging timeout lets it, and what came after it moves with it; how much
// longer it lasts.
std::int64_t lengthen(Tape& r, std::int64_t by) {
  Played& p = r.played;
  if (p.call == 0) return 0;
  const Node& n = r.nodes[static_cast<size_t>(p.node)];
  const Timing t = timing(r, p.start, p.want + by, n.timeout, p.stall);
  const std::int64_t shift = t.end - p.end;
  if (shift <= 0) return 0;
  if (p.change >= 0) {
    Change& h = r.changes[static_cast<size_t>(p.change)];
    h.hang = h.event < 0 ? t.hang
                         : std::max<std::int64_t>(1, platform::later(p.start, t.hang) -
                                                         r.events[static_cast<size_t>(h.event)].at);
  } else if (t.hang > 0) {
    p.change = addHang(r, p.start, t.hang, n.app, p);
  }
  p.want += by;
  p.end = t.end;
  r.clock = platform::later(r.clock, shift);
  r.lastEnd = t.end;
  Waited& waited = r.waited[n.app];
  if (waited.call == p.call) waited.until = platform::later(p.start, t.hang);
  for (Slot& s : r.nodes[static_cast<size_t>(p.node)].slots) {
    if (s.lastCall == p.call) s.lastEnd = t.end;
  }
  if (p.event >= 0) r.events[static_cast<size_t>(p.event)].at = platform::later(waited.until, r.latency);
  for (const int k : p.keys) {
    Event& e = r.events[static_cast<size_t>(k)];
    e.at = platform::later(e.at, shift);
  }
  return shift;
}

// A call played to end when it ended in the run. One that cannot last that
// long here (a stalled press, a call that waited out its timeout: both end
// at the timeout counted from their start) starts later instead, with the
// call before it lasting longer: the clock read after it (a wait's
// deadline) is then the run's.
Span play(Tape& r, const Call& c, int node, bool stall) {
  // A null element is refused before the call reaches an application.
  if (node < 0) return {r.clock, r.clock};
  if (!r.latencyKnown) {
    // No latency was seen: every wait is a hang.
    r.latency = r.realClock ? 1 : 0;
    r.latencyKnown = true;
  }
  const Node& n = r.nodes[static_cast<size_t>(node)];
  const int app = n.app;
  const std::int64_t ended = c.end - r.origin;
  Timing t = timing(r, r.clock, ended - r.clock, n.timeout, stall);
  if (t.end < ended && lengthen(r, ended - t.end) > 0) t = timing(r, r.clock, ended - r.clock, n.timeout, stall);
  const std::int64_t start = r.clock;
  Played p;
  p.call = r.calls;
  p.node = node;
  p.start = start;
  p.want = ended - start;
  p.stall = stall;
  p.before = r.waited[app];
  p.lastEvent = r.lastEvent;
  p.lastEventCall = r.lastEventCall;
  p.end = t.end;
  if (t.hang > 0) p.change = addHang(r, start, t.hang, app, p);
  if (t.end != platform::later(start, p.want > 0 ? p.want : 0)) ++r.inexact;
  r.clock = t.end;
  r.lastEnd = t.end;
  const bool failedLate = (c.kind == Kind::read && c.read->error == platform::error::cannotComplete) ||
                          (c.kind == Kind::perform && c.code == platform::error::cannotComplete);
  r.waited[app] = Waited{platform::later(start, t.hang), r.calls, failedLate && t.hang + r.latency >= n.timeout};
  r.played = std::move(p);
  return {start, t.end};
}

}  // namespace trace

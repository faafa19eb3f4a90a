// CLAPPER_TRACE=FILE or FOLDER: the run records itself, and the target
// receives, when it ends, a scenario that replays it (README.md, "A run that
// records itself"). One session holds all of it, from the environment to the
// file; main makes it, and the boundary tells it every call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/record.h"
#include "trace/host.h"
#include "trace/tape.h"

namespace trace {

struct Session final : platform::record::Listener {
  std::string path;   // the target (trace/target.h)
  std::string shown;  // the path as the one line that says it was not written shows it
  bool redact = false;
  std::vector<std::string> args;
  Start start;  // what only the start can tell of the Mac
  Tape tape;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Listens no more, if it still does.
  ~Session();

  // Records the call, then ends the run by a signal caught meanwhile.
  void heard(const platform::record::Call& call) override;
};

// The session of a run that traces itself to path (CLAPPER_TRACE), redacted
// as CLAPPER_TRACE_REDACT asks; none without a path.
std::unique_ptr<Session> session(const char* path, const std::vector<std::string>& args);

// Listens at the boundary from now on. SIGINT, SIGTERM and SIGHUP (unless
// ignored from the start) then write what was recorded and end the process
// by that signal, at the next call.
void begin(Session& session);

// Writes the trace with the run's report, before the report is printed. A
// trace that cannot be written, out of memory included, is one line on
// standard error; nothing else changes. A signal caught until then ends the
// process here, without a report; from here on one ends it as without the trace.
void end(Session& session, const std::string& report);

// The trace's `about`: when and where it was recorded, and what its replay
// cannot give as the run had it; signal: the one that ended the run, or 0.
std::string about(const Tape& tape, const Start& start, bool redact, int signal);

}  // namespace trace

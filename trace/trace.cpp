#include "trace/trace.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

#include "platform/platform.h"
#include "platform/scenario_bound.h"
#include "process/end_signals.h"
#include "process/out_of_memory.h"
#include "process/write_all.h"
#include "trace/host.h"
#include "trace/recording.h"
#include "trace/scenario.h"
#include "trace/target.h"

namespace trace {

namespace {

// A signal handler shares only the signal's number.
volatile std::sig_atomic_t caught = 0;

void onSignal(int signal) { caught = signal; }

// Allocates nothing: it also says that memory ran out.
void complain(const Session& session, const char* problem) {
  for (const char* part : {"clapper: the trace ", session.shown.c_str(), " was not written: ", problem, "\n"})
    process::writeAll(STDERR_FILENO, part, std::strlen(part));
}

// While the trace is written, memory that runs out ends the trace, not the
// run: the room kept for the throw is spent on it.
void throwOutOfMemory() {
  process::spendReserve();
  throw std::bad_alloc();
}

void write(const Session& session, const std::optional<std::string>& report, int signal) {
  process::keepReserve();
  const std::new_handler earlier = std::set_new_handler(throwOutOfMemory);
  try {
    const Tape& t = session.tape;
    const std::string text =
        scenarioText(t, Trace{session.args, report, session.redact, about(t, session.start, session.redact, signal)});
    if (text.size() > platform::maxScenarioBytes) {
      complain(session, (std::to_string(text.size()) + " bytes, more than a scenario may hold").c_str());
    } else if (const std::string why = put(session.path, text, std::time(nullptr), ::getpid()); !why.empty()) {
      complain(session, why.c_str());
    }
  } catch (const std::bad_alloc&) {
    complain(session, "out of memory");
  } catch (const std::exception& e) {
    complain(session, e.what());
  }
  std::set_new_handler(earlier);
}

[[noreturn]] void endBy(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace

// When and where: the version, the system, Premiere and the Mac, the time
// (UTC, or SOURCE_DATE_EPOCH's for a reproducible file).
std::string about(const Tape& r, const Start& start, bool redact, int signal) {
  std::time_t when = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) when = static_cast<std::time_t>(std::atoll(epoch));
  char stamp[32] = "";
  std::tm utc{};
  if (gmtime_r(&when, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string text = "trace of clapper " CLAPPER_VERSION " on " + platform::systemVersion() + hostText(r, start) +
                     ", recorded " + stamp;
  if (redact) text += ", texts redacted";
  if (signal != 0) text += ", ended by signal " + std::to_string(signal) + " before its report";
  if (r.inexact != 0) text += ", " + std::to_string(r.inexact) + " calls replayed approximately";
  return text;
}

Session::~Session() {
  if (platform::record::listener() == this) platform::record::listen(nullptr);
}

void Session::heard(const platform::record::Call& call) {
  record(tape, call);
  if (caught == 0) return;
  const int signal = caught;
  platform::record::listen(nullptr);
  write(*this, std::nullopt, signal);
  endBy(signal);
}

std::unique_ptr<Session> session(const char* path, const std::vector<std::string>& args) {
  if (path == nullptr || *path == '\0') return nullptr;
  const char* redact = std::getenv("CLAPPER_TRACE_REDACT");
  auto s = std::make_unique<Session>();
  s->path = path;
  s->redact = redact != nullptr && *redact != '\0' && std::string(redact) != "0";
  s->args = args;
  return s;
}

void begin(Session& session) {
  session.shown = printable(session.path);
  session.start = atStart();
  // Only the number tells: what the signal interrupts goes on.
  process::catchEndSignals(onSignal);
  session.tape = tapeFrom(platform::now());
  platform::record::listen(&session);
}

void end(Session& session, const std::string& report) {
  platform::record::listen(nullptr);
  if (caught == 0) write(session, report, 0);
  // From here on a signal ends the run as without the trace: the report is
  // the last thing done, and one that comes before it ends the run without.
  process::catchEndSignals(SIG_DFL);
  // One that came while the trace was written: the file says, as the run
  // does, that there is no report.
  if (caught != 0) {
    write(session, std::nullopt, caught);
    endBy(caught);
  }
}

}  // namespace trace

#include "trace/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/platform.h"
#include "platform/scenario_bound.h"
#include "process/end_signals.h"
#include "trace/host.h"
#include "trace/recording.h"
#include "trace/scenario.h"

namespace trace {

namespace {

// The file to write and what the recording cannot know; process-wide, as
// the recording is. A signal handler shares only the signal's number.
struct Tracing {
  bool on = false;
  std::string path;
  bool redact = false;
  std::vector<std::string> args;
  Start start;
};
Tracing tracing;
volatile std::sig_atomic_t caught = 0;

void onSignal(int signal) { caught = signal; }

void complain(const std::string& problem) {
  const std::string line = "clapper: the trace " + tracing.path + " was not written: " + problem + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

// When and where: the version, the system, Premiere and the Mac, the time
// (UTC, or SOURCE_DATE_EPOCH's for a reproducible file).
std::string about(const Recording& r, bool redact, int signal) {
  std::time_t when = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) when = static_cast<std::time_t>(std::atoll(epoch));
  char stamp[32] = "";
  std::tm utc{};
  if (gmtime_r(&when, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string text = "trace of clapper " CLAPPER_VERSION " on " + platform::systemVersion() +
                     hostText(r, tracing.start) + ", recorded " + stamp;
  if (redact) text += ", texts redacted";
  if (signal != 0) text += ", ended by signal " + std::to_string(signal) + " before its report";
  if (r.inexact != 0) text += ", " + std::to_string(r.inexact) + " calls replayed approximately";
  return text;
}

bool putAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

void write(const std::optional<std::string>& report, int signal) {
  std::string text;
  try {
    const Recording& r = recording();
    text = scenarioText(r, Trace{tracing.args, report, tracing.redact, about(r, tracing.redact, signal)});
  } catch (const std::exception& e) {
    complain(e.what());
    return;
  }
  if (text.size() > platform::maxScenarioBytes) {
    complain(std::to_string(text.size()) + " bytes, more than a scenario may hold");
    return;
  }
  const int fd = ::open(tracing.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    complain(std::strerror(errno));
    return;
  }
  const bool written = putAll(fd, text);
  const int error = errno;
  if (::close(fd) != 0 && written) {
    complain(std::strerror(errno));
  } else if (!written) {
    complain(std::strerror(error));
  }
}

[[noreturn]] void endBy(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}

void checkSignal() {
  if (caught == 0) return;
  const int signal = caught;
  stopRecording();
  write(std::nullopt, signal);
  endBy(signal);
}

}  // namespace

void begin(const std::vector<std::string>& args) {
  const char* path = std::getenv("CLAPPER_TRACE");
  if (path == nullptr || *path == '\0') return;
  const char* redact = std::getenv("CLAPPER_TRACE_REDACT");
  tracing = Tracing{true, path, redact != nullptr && *redact != '\0' && std::string(redact) != "0", args, atStart()};
  // Only the number tells: what the signal interrupts goes on.
  process::catchEndSignals(onSignal);
  startRecording();
  afterEachCall(checkSignal);
}

void end(const std::string& report) {
  if (!tracing.on) return;
  stopRecording();
  write(report, 0);
  clearRecording();
  if (caught != 0) endBy(caught);
}

}  // namespace trace

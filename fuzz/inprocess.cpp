#include "fuzz/inprocess.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "clapper/run.h"
#include "clapper/state.h"
#include "platform/sim/sim.h"

namespace {

// Where an exit from inside a run goes back to. A throw from exit cannot pass
// the frame that calls it, which the compiler knows cannot throw, so the run's
// frames are left with longjmp instead: they hold only memory (elements are
// shared handles on the simulated desktop), which the leak check is told to
// ignore, and RunState is made anew for every run. The language leaves a
// longjmp past destructors undefined; GCC and Clang skip them, which is all
// this relies on, and only in test equipment.
std::jmp_buf back;
bool inRun = false;
int exitStatus = -1;

}  // namespace

extern "C" {

[[noreturn]] void __real_exit(int status);

// Every call of exit in the program arrives here. Only an exit from inside a
// run returns to where the run began; any other exit is the real one.
[[noreturn]] void __wrap_exit(int status) {
  if (!inRun) __real_exit(status);
  inRun = false;
  exitStatus = status;
  std::longjmp(back, 1);
}

// LeakSanitizer's switches, where a sanitizer runtime is linked in.
void __lsan_disable() __attribute__((weak));
void __lsan_enable() __attribute__((weak));

}  // extern "C"

namespace clapper::testing {

namespace {

// Standard output, redirected into an anonymous file for the time of a run.
class Capture {
 public:
  Capture() {
    std::fflush(stdout);
    file_ = memfd_create("clapper-report", 0);
    saved_ = dup(STDOUT_FILENO);
    if (file_ < 0 || saved_ < 0 || dup2(file_, STDOUT_FILENO) < 0) throw std::runtime_error("cannot capture stdout");
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  ~Capture() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(file_);
  }
  std::string text() {
    std::fflush(stdout);
    std::string all;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = pread(file_, buffer, sizeof buffer, at);
      if (n <= 0) break;
      all.append(buffer, static_cast<size_t>(n));
      at += n;
    }
    return all;
  }

 private:
  int file_ = -1;
  int saved_ = -1;
};

// The failure codes and their messages; "failed" carries Premiere's own text.
const std::map<std::string, std::set<std::string>> failures = {
    {"permission", {"Premiere няма разрешение за Достъпност."}},
    {"premiere", {"Premiere не е отворен."}},
    {"menu", {"В менюто на Premiere няма Synchronize."}},
    {"select", {"В менюто на Premiere няма Deselect All.", "В менюто на Premiere няма Select All."}},
    {"dialog", {"Premiere не отвори прозореца на Synchronize."}},
    {"disabled", {"Premiere не отвори прозореца на Synchronize."}},
    {"audio", {"В прозореца не се намери Audio.", "В прозореца не се избра Audio."}},
    {"timeout", {"Прозорецът на Synchronize не се затвори.", "Premiere още синхронизира."}},
    {"failed", {}},
};

// Nothing here has a destructor, for longjmp to come back to.
void runToExit(const std::vector<std::string>& args) {
  exitStatus = -1;
  if (__lsan_disable) __lsan_disable();
  if (setjmp(back) == 0) {
    inRun = true;
    run(args);
  }
  if (__lsan_enable) __lsan_enable();
}

}  // namespace

InProcess runInProcess(const std::string& scenario, const std::vector<std::string>& args) {
  InProcess result;
  // The actions file belongs to a real process; here the lines are read from the desktop.
  unsetenv("CLAPPER_ACTIONS");
  try {
    platform::sim::load(scenario, "<input>");
  } catch (const platform::sim::LoadError& e) {
    result.loadError = e.what();
    return result;
  }
  state = RunState{};
  Capture capture;
  runToExit(args);
  result.status = exitStatus;
  result.out = capture.text();
  result.actions = platform::sim::actions();
  return result;
}

std::string brokenPromise(const InProcess& run) {
  if (!run.loadError.empty()) {
    return run.loadError.find('\n') == std::string::npos ? "" : "a load error of more than one line";
  }
  if (run.status != 0) return "exit status " + std::to_string(run.status);
  if (run.out.empty() || run.out.back() != '\n') return "the report does not end with a line feed";
  if (run.out.find('\n') != run.out.size() - 1) return "more than one line on standard output";
  nlohmann::json report;
  try {
    report = nlohmann::json::parse(run.out);
  } catch (const nlohmann::json::exception& e) {
    return std::string("the report is not JSON: ") + e.what();
  }
  if (!report.is_object() || report.size() != 6) return "the report is not an object of six keys";
  for (const char* key : {"ok", "error", "message", "steps", "times", "dialog"}) {
    if (!report.contains(key)) return std::string("the report has no ") + key;
  }
  if (!report["ok"].is_boolean()) return "ok is not a boolean";
  if (!report["error"].is_string() || !report["message"].is_string()) return "error or message is not text";
  const bool ok = report["ok"];
  const std::string error = report["error"], message = report["message"];
  if (ok != error.empty() || ok != message.empty()) return "ok, error and message disagree";
  if (!ok) {
    const auto known = failures.find(error);
    if (known == failures.end()) return "an unknown error code: " + error;
    if (error != "failed" && known->second.find(message) == known->second.end()) {
      return "a message that is not " + error + "'s: " + message;
    }
  }
  const auto& steps = report["steps"];
  const auto& times = report["times"];
  if (!steps.is_array() || !times.is_array() || !report["dialog"].is_array()) return "a list is not an array";
  for (const auto& list : {steps, report["dialog"]}) {
    for (const auto& line : list) {
      if (!line.is_string()) return "a line that is not text";
    }
  }
  if (times.size() != steps.size()) return "times and steps differ in length";
  double last = 0;
  for (const auto& t : times) {
    if (!t.is_number()) return "a time is not a number";
    const double v = t.get<double>();
    if (v < 0) return "a negative time";
    if (v < last) return "times decrease";
    last = v;
  }
  return "";
}

}  // namespace clapper::testing

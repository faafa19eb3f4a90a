// The rows of e2e/probe that ask the system, no fixture: trust, the
// responsible process, the runner and the clock.
#include <ApplicationServices/ApplicationServices.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mach/mach_time.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/desktop.h"
#include "e2e/probe.h"
#include "platform/platform.h"

extern char** environ;

namespace e2e {
namespace {

// A command's output on one line, standard error included.
std::string command(const std::string& line) {
  std::string out = e2e::output({"/bin/sh", "-c", line + " 2>&1"});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  std::replace(out.begin(), out.end(), '\n', '|');
  return out.empty() ? "(nothing)" : out;
}

}  // namespace

Row trustPrompt() {
  Row row = ask("trust-prompt", true,
          "AXIsProcessTrustedWithOptions answers with the prompt option as without it, and at once: the prompt only "
          "asks the user and is never waited for (clapper and snapshot ask with it and go on with the answer).");
  const bool without = platform::isTrusted(false);
  const auto start = Clock::now();
  const bool with = platform::isTrusted(true);
  const double took = since(start);
  row.holds = with == without && took < 1.0;
  row.seen = std::string("without the prompt: ") + (without ? "trusted" : "not trusted") + "; with it: " +
             (with ? "trusted" : "not trusted") + ", answered after " + fixed(took);
  return row;
}

Row tccResponsible() {
  Row row = ask("tcc-responsible", false,
          "Accessibility is charged to the responsible process, the application (or agent) that the program runs on "
          "behalf of, not to the program itself: Premiere for clapper started from its panel.");
  // Private and undocumented, hence looked up at run time; read only.
  using Responsible = pid_t (*)(pid_t);
  const auto responsible =
      reinterpret_cast<Responsible>(dlsym(RTLD_DEFAULT, "responsibility_get_pid_responsible_for_pid"));
  if (responsible == nullptr) {
    row.seen = "responsibility_get_pid_responsible_for_pid is not there to ask";
    return row;
  }
  const pid_t self = getpid();
  const pid_t pid = responsible(self);
  // The executable: the first text file that lsof lists, as the workflow finds it.
  const std::string listing = e2e::output({"/usr/sbin/lsof", "-a", "-p", std::to_string(pid), "-d", "txt", "-Fn"});
  const std::size_t at = listing.find("\nn");
  const std::string path = at == std::string::npos ? "?" : listing.substr(at + 2, listing.find('\n', at + 2) - at - 2);
  row.holds = pid > 0 && pid != self;
  row.seen = "pid " + std::to_string(pid) + " (" + path + "); the probe is pid " + std::to_string(self);
  if (const char* granted = std::getenv("RESPONSIBLE")) row.seen += "; the workflow granted " + std::string(granted);
  return row;
}

std::optional<bool> trustedAlone(const std::string& self) {
  // Private and undocumented, hence looked up at run time.
  using Disclaim = int (*)(posix_spawnattr_t*, int);
  const auto disclaim = reinterpret_cast<Disclaim>(dlsym(RTLD_DEFAULT, "responsibility_spawnattrs_setdisclaim"));
  if (disclaim == nullptr) return std::nullopt;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  disclaim(&attributes, 1);
  std::string path = self, flag = "--trusted";
  char* const args[] = {path.data(), flag.data(), nullptr};
  // Its answer is its status; its line would stray into the caller's.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, path.c_str(), &quiet, &attributes, args, environ);
  posix_spawn_file_actions_destroy(&quiet);
  posix_spawnattr_destroy(&attributes);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    return std::nullopt;
  }
  return WEXITSTATUS(status) == 0;
}

// This build's own trust beside the one it inherits: a child that disclaims
// its responsibility is charged to itself, the probe, signed as clapper is
// (ad hoc unless an identity is configured), as a program is where no
// application is responsible for it. The workflow grants the probe itself
// too, so that "alone" says whether such a grant holds.
Row trustAdHoc(const std::string& self) {
  Row row = ask("trust-ad-hoc", false,
          "A build signed ad hoc is trusted through the process responsible for it (the runner's grant, Premiere's "
          "for clapper started from its panel), whatever its own signature; alone, it is trusted only if granted "
          "itself, and public reports say macOS 26 may then still refuse it.");
  const bool inherited = platform::isTrusted(false);
  row.seen = std::string("through the responsible process: ") + (inherited ? "trusted" : "not trusted") +
             ", CGPreflightPostEventAccess " + (CGPreflightPostEventAccess() ? "true" : "false") +
             "; the probe's signature: " + command("codesign -dv '" + self + "' 2>&1 | grep -E '^(CodeDirectory|Signature)|not signed'");
  const std::optional<bool> alone = trustedAlone(self);
  row.seen += std::string("; alone (responsibility disclaimed): ") +
              (!alone ? "not measured, responsibility_spawnattrs_setdisclaim missing or the child did not answer"
                      : *alone ? "trusted" : "not trusted");
  if (const char* granted = std::getenv("RESPONSIBLE")) row.seen += "; the workflow granted " + std::string(granted);
  if (const char* granted = std::getenv("PROBE_GRANTED")) row.seen += " and the probe itself (" + std::string(granted) + ")";
  if (inherited) row.holds = true;
  return row;
}

// The Mach timebase, and how far platform::sleep overshoots 100 ms.
Row machClock() {
  Row row = ask("clock", false,
          "platform::now counts microseconds of mach_absolute_time through the timebase, and a 100 ms "
          "platform::sleep overshoots by a few milliseconds at most (the simulated desktop's sleeps are exact).");
  mach_timebase_info_data_t base{};
  mach_timebase_info(&base);
  std::vector<double> over;
  double drift = 0;
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    const std::int64_t from = platform::now();
    platform::sleep(100000);
    const double steady = since(start);
    const double mach = static_cast<double>(platform::now() - from) / 1e6;
    over.push_back((steady - 0.1) * 1000);
    drift = std::max(drift, std::abs(mach - steady) * 1000);
  }
  std::sort(over.begin(), over.end());
  char text[160];
  std::snprintf(text, sizeof text,
                "timebase %u/%u; 20 sleeps of 100 ms overshot by %.2f to %.2f ms, median %.2f; platform::now and "
                "steady_clock apart by %.3f ms at most",
                base.numer, base.denom, over.front(), over.back(), over[over.size() / 2], drift);
  row.seen = text;
  row.holds = over[over.size() / 2] < 5 && drift < 1;
  return row;
}

// The runner as the workflow sees it, in the tools' own words.
Row runner() {
  Row row = ask("runner", false,
          "The runner has System Integrity Protection off, so that the grant step can write the system TCC "
          "database; the tools print the formats that the workflow's checks read.");
  const std::string sip = command("csrutil status");
  const bool readable = static_cast<bool>(std::ifstream("/Library/Application Support/com.apple.TCC/TCC.db"));
  row.holds = sip.find("disabled") != std::string::npos;
  row.seen = "csrutil: " + sip + "; spctl: " + command("spctl --status") + "; the system TCC database is " +
             (readable ? "readable" : "unreadable") + " by the probe; otool -L: " +
             command("otool -L '" CLAPPER_BINARY "'") + "; vtool: " +
             command("vtool -arch $(uname -m) -show-build '" CLAPPER_BINARY "'") + "; codesign -dv: " +
             command("codesign -dv --verbose=2 '" CLAPPER_BINARY "'");
  return row;
}

}  // namespace e2e

#include "snapshot/program.h"

#include <time.h>

#include <ctime>
#include <new>
#include <optional>

#include "platform/decimal.h"
#include "snapshot/capture.h"
#include "snapshot/file.h"
#include "snapshot/graph.h"
#include "snapshot/options.h"
#include "snapshot/summary.h"
#include "snapshot/watch.h"

namespace snapshot {

namespace {

// gmtime_r fills the caller's own tm, not a shared static one. A four-digit year makes 20
// characters and the terminator, well within the buffer.
std::string utcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// The room that the about line needs beyond its fixed start and the
// application's bundle: the summary's words and numbers.
constexpr std::size_t summaryBytes = 8192;

// The target is an index and not a pointer, so it still holds in the copy of apps that run puts
// into the recording.
struct Found {
  std::vector<Listed> apps;
  int target = -1;  // index into apps
};

// Every running application is listed, fitting or not, and the first that fits becomes the target.
Found listApps(const Options& o) {
  Found f;
  for (const platform::Application& app : platform::runningApplications()) {
    Listed l{platform::bundleIdentifier(app), platform::processIdentifier(app), -1};
    const bool bundleFits = l.bundle.value_or("").starts_with(o.bundle);
    // With --pid alone the default prefix plays no part, so any application can be captured by its
    // number; with --bundle given as well, both must fit.
    const bool fits = o.pid ? l.pid == *o.pid && (!o.bundleGiven || bundleFits) : bundleFits;
    // The size before the push is the index that this application is about to get.
    if (fits && f.target < 0) f.target = static_cast<int>(f.apps.size());
    f.apps.push_back(std::move(l));
  }
  return f;
}

// Names the same conditions that listApps applied, so the default prefix is left out when only
// --pid was given.
std::string wanted(const Options& o) {
  std::string what = o.pid ? "with pid " + std::to_string(*o.pid) : "";
  if (!o.pid || o.bundleGiven)
    what += std::string(o.pid ? " and " : "") + "whose bundle identifier begins with " + o.bundle;
  return "no running application " + what;
}

bool outOfMemory(const Capture& c) { return c.cuts.capture.stop == Stop::memory || c.cuts.watch.stop == Stop::memory; }

// One run, from the options to the file.
struct Run {
  const Options& options;
  std::ostream& err;
  std::int64_t started = 0;
  std::string start;  // of about: where and when
  Recording recording{};
  Capture capture{};
  Graph graph{};
  int target = -1;  // in the recording's apps
  platform::Element app{};
  std::string problem{};  // why nothing was captured
  std::string record{};   // what was captured, for about and the summary
};

// Trust, the application and its tree; false when there was nothing to
// capture, and problem says why.
bool captureTarget(Run& r) {
  const Options& o = r.options;
  // With the prompt, the system offers to open the setting that is missing.
  r.recording.trusted = platform::isTrusted(true);
  Found found = listApps(o);
  r.recording.apps = found.apps;
  r.capture.bounds = o.bounds;
  r.capture.progress = {&r.err, 1'000'000, r.started, r.started};
  if (!r.recording.trusted) {
    r.problem =
        "not trusted for Accessibility: allow the application that runs snapshot (Terminal, for one) in "
        "System Settings > Privacy & Security > Accessibility, then run it again";
    r.recording.about = r.start + "not trusted for Accessibility, nothing read";
    return false;
  }
  if (found.target < 0) {
    r.problem = wanted(o);
    r.recording.about = r.start + r.problem;
    return false;
  }
  r.target = found.target;
  Listed& target = r.recording.apps[static_cast<size_t>(r.target)];
  r.recording.about = r.start + target.bundle.value_or("");
  r.capture.bytes = writtenBytes(r.recording) + summaryBytes;
  r.app = platform::createApplication(target.pid);
  Allowance allowance{o.bounds.elements, platform::later(r.started, platform::microseconds(o.bounds.within)), false};
  target.node = captureTree(r.capture, r.graph, r.app, allowance);
  // Stopped before anything was read: the app is listed only.
  if (target.node >= 0 && !r.graph.nodes[static_cast<size_t>(target.node)].attributesRead) target.node = -1;
  return true;
}

// The watch that the options ask for, after a capture that leaves it to
// run: one cut by its time or the file's bound still has its watch.
std::optional<Watch> watchTarget(Run& r, std::size_t captured) {
  const Stop stop = r.capture.cuts.capture.stop;
  if (r.options.watch <= 0 || stop == Stop::interrupted || stop == Stop::memory) return std::nullopt;
  const Listed& target = r.recording.apps[static_cast<size_t>(r.target)];
  r.err << "snapshot: " << captured << " elements captured; watching the windows for "
        << platform::shortestDecimal(r.options.watch) << " s (Ctrl-C ends it)\n"
        << std::flush;
  Watch watched = watch(r.capture, r.graph, r.app, target.pid, capturedWindows(r.graph, target.node),
                        platform::microseconds(r.options.watch));
  r.recording.events = watched.events;
  r.recording.watchedPid = target.pid;
  return watched;
}

// The file to out and the last line to err; the exit status.
int writeOut(Run& r, std::ostream& out) {
  try {
    write(out, r.graph, r.recording, r.options.redact, r.capture.bounds.bytes);
    out << std::flush;
  } catch (const std::bad_alloc&) {
    r.err << "snapshot: out of memory while writing the scenario\n";
    return exitNothing;
  }
  if (!out) {
    r.err << "snapshot: cannot write the scenario to standard output\n";
    return exitNothing;
  }
  if (!r.problem.empty()) {
    r.err << "snapshot: " << r.problem << "\n";
    return exitNothing;
  }
  if (outOfMemory(r.capture)) {
    r.err << "snapshot: out of memory while capturing; the file holds what was read: " << r.record << "\n";
    return exitNothing;
  }
  r.err << "snapshot: " << r.record << "; in " << tenths(platform::now() - r.started) << " s\n";
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Parsed parsed = parse(args);
  if (!parsed.options) {
    if (parsed.problem.empty()) {
      out << usage() << std::flush;
      if (out) return 0;
      err << "snapshot: cannot write the usage to standard output\n";
      return exitNothing;
    }
    err << "snapshot: " << parsed.problem << "\n" << usage();
    return exitUsage;
  }
  const Options& o = *parsed.options;
  const std::int64_t started = platform::now();
  Run r{o, err, started, "snapshot on " + platform::systemVersion() + " at " + utcNow() + ": "};
  if (captureTarget(r)) {
    const std::size_t captured = r.graph.read;
    const std::optional<Watch> watched = watchTarget(r, captured);
    r.record = summary(r.capture, r.graph, o, r.recording.apps[static_cast<size_t>(r.target)], captured,
                       watched ? &*watched : nullptr);
    r.recording.about = r.start + r.record;
  }
  return writeOut(r, out);
}

}  // namespace snapshot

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

struct Found {
  std::vector<Listed> apps;
  int target = -1;  // index into apps
};

Found listApps(const Options& o) {
  Found f;
  for (const platform::Application& app : platform::runningApplications()) {
    Listed l{platform::bundleIdentifier(app), platform::processIdentifier(app), -1};
    const bool bundleFits = l.bundle.value_or("").starts_with(o.bundle);
    const bool fits = o.pid ? l.pid == *o.pid && (!o.bundleGiven || bundleFits) : bundleFits;
    if (fits && f.target < 0) f.target = static_cast<int>(f.apps.size());
    f.apps.push_back(std::move(l));
  }
  return f;
}

std::string wanted(const Options& o) {
  std::string what = o.pid ? "with pid " + std::to_string(*o.pid) : "";
  if (!o.pid || o.bundleGiven)
    what += std::string(o.pid ? " and " : "") + "whose bundle identifier begins with " + o.bundle;
  return "no running application " + what;
}

bool outOfMemory(const Capture& c) { return c.cuts.capture.stop == Stop::memory || c.cuts.watch.stop == Stop::memory; }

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
  const std::string start = "snapshot on " + platform::systemVersion() + " at " + utcNow() + ": ";

  Recording recording;
  // With the prompt, the system offers to open the setting that is missing.
  recording.trusted = platform::isTrusted(true);
  Found found = listApps(o);
  recording.apps = found.apps;

  Capture capture;
  capture.bounds = o.bounds;
  Graph graph;
  capture.progress = {&err, 1'000'000, started, started};
  std::string problem;
  std::string record;  // what was captured, for about and the summary
  if (!recording.trusted) {
    problem =
        "not trusted for Accessibility: allow the application that runs snapshot (Terminal, for one) in "
        "System Settings > Privacy & Security > Accessibility, then run it again";
    recording.about = start + "not trusted for Accessibility, nothing read";
  } else if (found.target < 0) {
    problem = wanted(o);
    recording.about = start + problem;
  } else {
    Listed& target = recording.apps[static_cast<size_t>(found.target)];
    recording.about = start + target.bundle.value_or("");
    capture.bytes = writtenBytes(recording) + summaryBytes;
    const platform::Element app = platform::createApplication(target.pid);
    Allowance allowance{o.bounds.elements, platform::later(started, platform::microseconds(o.bounds.within)), false};
    target.node = captureTree(capture, graph, app, allowance);
    // Stopped before anything was read: the app is listed only.
    if (target.node >= 0 && !graph.nodes[static_cast<size_t>(target.node)].attributesRead) target.node = -1;
    const std::size_t elements = graph.read;
    std::optional<Watch> watched;
    // A capture cut by its time or the file's bound still has its watch.
    const Stop stop = capture.cuts.capture.stop;
    if (o.watch > 0 && stop != Stop::interrupted && stop != Stop::memory) {
      err << "snapshot: " << elements << " elements captured; watching the windows for "
          << platform::shortestDecimal(o.watch) << " s (Ctrl-C ends it)\n"
          << std::flush;
      watched =
          watch(capture, graph, app, target.pid, capturedWindows(graph, target.node), platform::microseconds(o.watch));
      recording.events = watched->events;
      recording.watchedPid = target.pid;
    }
    record = summary(capture, graph, o, target, elements, watched ? &*watched : nullptr);
    recording.about = start + record;
  }

  try {
    write(out, graph, recording, o.redact, capture.bounds.bytes);
    out << std::flush;
  } catch (const std::bad_alloc&) {
    err << "snapshot: out of memory while writing the scenario\n";
    return exitNothing;
  }
  if (!out) {
    err << "snapshot: cannot write the scenario to standard output\n";
    return exitNothing;
  }
  if (!problem.empty()) {
    err << "snapshot: " << problem << "\n";
    return exitNothing;
  }
  if (outOfMemory(capture)) {
    err << "snapshot: out of memory while capturing; the file holds what was read: " << record << "\n";
    return exitNothing;
  }
  err << "snapshot: " << record << "; in " << tenths(platform::now() - started) << " s\n";
  return 0;
}

}  // namespace snapshot

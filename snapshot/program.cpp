#include "snapshot/program.h"

#include <time.h>

#include <ctime>
#include <optional>
#include <sstream>

#include "snapshot/capture.h"
#include "snapshot/options.h"
#include "snapshot/scenario.h"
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

// An option's value as it was meant: 1, 0.5.
std::string plain(double seconds) {
  std::ostringstream s;
  s << seconds;
  return s.str();
}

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

std::string elementsText(std::size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); }

// What a bound left out of the first capture or of the watch's windows.
std::string bounded(const Capture& c, const Options& o, bool watching) {
  std::string text;
  const std::string cut = watching ? "; cut while watching: " : "; cut: ";
  if (const std::size_t n = leftOut(c, true, watching); n > 0)
    text += cut + elementsText(n) + " below depth " + std::to_string(o.depth) + " left out, with all they hold";
  if (const std::size_t n = leftOut(c, false, watching); n > 0)
    text += cut + elementsText(n) + " past the " + (watching ? "watch's own bound of " : "bound of ") +
            std::to_string(o.elements) + " left out, with all they hold";
  return text;
}

// What else the capture left out or could not read, for about and for the summary line.
std::string unread(const Capture& c) {
  std::string text;
  std::size_t unreadNodes = 0, unlisted = 0;
  for (const Node& n : c.nodes) {
    unreadNodes += n.read ? 0 : 1;
    unlisted += n.read && !n.unasked && n.namesError != platform::error::success ? 1 : 0;
  }
  if (c.cuts.interrupted) text += "; cut: interrupted, " + elementsText(unreadNodes) + " found but not read left out";
  if (c.cuts.unasked > 0)
    text += "; cut: " + std::to_string(giveUpAfter) + " calls in a row timed out, so " + elementsText(c.cuts.unasked) +
            " found after that were not asked and fail with -25204 in the file";
  if (unlisted > 0)
    text += "; attribute names unreadable for " + elementsText(unlisted) +
            " (the attributes clapper reads fail as the names did)";
  return text;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Parsed parsed = parse(args);
  if (!parsed.options) {
    if (parsed.problem.empty()) {
      out << usage();
      return out ? 0 : exitNothing;
    }
    err << "snapshot: " << parsed.problem << "\n" << usage();
    return exitUsage;
  }
  const Options& o = *parsed.options;
  const std::int64_t started = platform::now();
  const std::string when = utcNow();
  const std::string system = platform::systemVersion();

  Desktop desktop;
  // With the prompt, the system offers to open the setting that is missing.
  desktop.trusted = platform::isTrusted(true);
  Found found = listApps(o);
  desktop.apps = found.apps;

  Capture capture;
  capture.bounds = {o.depth, o.elements, static_cast<float>(o.timeout)};
  capture.progress = &err;
  capture.started = capture.lastProgress = started;
  std::string problem;
  std::string record;  // what was captured, for about and the summary
  if (!desktop.trusted) {
    problem =
        "not trusted for Accessibility: allow the application that runs snapshot (Terminal, for one) in "
        "System Settings > Privacy & Security > Accessibility, then run it again";
    desktop.about = "snapshot on " + system + " at " + when + ": not trusted for Accessibility, nothing read";
  } else if (found.target < 0) {
    problem = wanted(o);
    desktop.about = "snapshot on " + system + " at " + when + ": " + problem;
  } else {
    Listed& target = desktop.apps[static_cast<size_t>(found.target)];
    const platform::Element app = platform::createApplication(target.pid);
    target.node = captureTree(capture, app);
    // Interrupted before anything was read: the app is listed only.
    if (target.node >= 0 && !capture.nodes[static_cast<size_t>(target.node)].read) target.node = -1;
    const std::size_t elements = capture.read;
    std::optional<Watch> watched;
    if (o.watch > 0 && !capture.cuts.interrupted) {
      err << "snapshot: " << elements << " elements captured; watching the windows for " << plain(o.watch)
          << " s (Ctrl-C ends it)\n"
          << std::flush;
      watched = watch(capture, app, capturedWindows(capture, target.node), platform::microseconds(o.watch), &err);
      desktop.events = watched->events;
      desktop.watchedPid = target.pid;
    }
    record = std::to_string(elements) + (elements == 1 ? " element of " : " elements of ") +
             target.bundle.value_or("(no bundle)") + " pid " + std::to_string(target.pid) + " (depth " +
             std::to_string(o.depth) + ", at most " + std::to_string(o.elements) + ", timeout " + plain(o.timeout) +
             " s)" + bounded(capture, o, false) + unread(capture);
    if (o.redact) record += "; redacted";
    if (watched) {
      record += "; watched " + tenths(watched->watched) + " s" + (watched->interrupted ? " (interrupted)" : "") + ": " +
                std::to_string(watched->opened) + " opens and " + std::to_string(watched->closed) +
                " closes of windows, " +
                (watched->reordered > 0
                     ? std::to_string(watched->reordered) + " reordered (each written as a close and an open), "
                     : "") +
                std::to_string(capture.read - elements) + " elements more" + bounded(capture, o, true);
    }
    desktop.about = "snapshot on " + system + " at " + when + ": " + record;
  }

  const auto file = scenario(capture, desktop, o.redact);
  out << text(file) << std::flush;
  if (!out) {
    err << "snapshot: cannot write the scenario to standard output\n";
    return exitNothing;
  }
  if (!problem.empty()) {
    err << "snapshot: " << problem << "\n";
    return exitNothing;
  }
  err << "snapshot: " << record << "; in " << tenths(platform::now() - started) << " s\n";
  return 0;
}

}  // namespace snapshot

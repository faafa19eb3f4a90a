// What the code assumes of macOS where Apple's documentation leaves it
// open, measured on this Mac against the fixture application (and, with
// --premiere, read from a running Premiere, never pressed). Prints one
// table and writes the same rows as JSON. Exits with 1 when an assumption
// that the code relies on does not hold or could not be measured; rows that
// only inform never fail it.
//
//   probe [--json FILE] [--fixture PATH] [--logs DIR] [--premiere]
//   probe --trusted
//
// --trusted only says whether this process is trusted for Accessibility
// (status 0) or not (1), without the prompt: the workflow asks it before it
// writes the TCC database.
//
// The row ids are stable: the simulated implementation of Apple's calls
// names its choices after them. Each row's text says what is assumed.
#include <ApplicationServices/ApplicationServices.h>
#include <dlfcn.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ax/actions.h"
#include "ax/attributes.h"
#include "clapper/premiere.h"
#include "e2e/desktop.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Element;

struct Row {
  std::string id;
  bool relied = false;  // false: the row only informs
  std::string assumed;
  std::optional<bool> holds;  // nothing: not measured
  std::string seen;
};

Row ask(std::string id, bool relied, std::string assumed) {
  Row row;
  row.id = std::move(id);
  row.relied = relied;
  row.assumed = std::move(assumed);
  return row;
}

struct Options {
  std::string json;
  std::string fixture = FIXTURE_BINARY;
  std::string logs = E2E_LOG_DIR;
  bool premiere = false;
  bool trusted = false;
};

// The default messaging timeout that the simulated desktop plays.
constexpr double defaultTimeout = 6.0;
const char* const fixtureBundle = "com.adobe.PremierePro.fixture";

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string fixed(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// Waits up to seconds for condition, trying every 50 ms.
bool within(double seconds, const std::function<bool()>& condition) {
  const auto start = Clock::now();
  do {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (since(start) < seconds);
  return condition();
}

bool logged(const std::string& log, const std::string& line) {
  const auto all = e2e::lines(log);
  return std::find(all.begin(), all.end(), line) != all.end();
}

std::size_t countPrefix(const std::string& log, const std::string& prefix) {
  const auto all = e2e::lines(log);
  return static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

Element element(const Element& parent, const char* name) {
  const auto value = ax::attr(parent, name);
  if (const Element* found = value ? std::get_if<Element>(&value->data) : nullptr) return *found;
  return {};
}

// A menu item by the titles on its way from the menu bar; a menu's items
// sit in the AXMenu below its title.
Element menuItem(const Element& app, const std::vector<std::string>& titles) {
  Element at = element(app, "AXMenuBar");
  for (const std::string& title : titles) {
    Element next;
    for (const Element& kid : ax::kids(at)) {
      const ax::Elements inner = ax::role(kid) == "AXMenu" ? ax::kids(kid) : ax::Elements{kid};
      for (const Element& candidate : inner) {
        if (!next && ax::title(candidate) == title) next = candidate;
      }
    }
    if (!next) return {};
    at = next;
  }
  return at;
}

Element synchronizeItem(const Element& app) { return menuItem(app, {"Clip", "Synchronize..."}); }

struct Timed {
  int error;
  double seconds;
};

Timed timedRead(const Element& e, const char* name) {
  const auto start = Clock::now();
  const int error = platform::copyAttribute(e, name).error;
  return {error, since(start)};
}

Timed timedPress(const Element& e) {
  const auto start = Clock::now();
  const int error = platform::performAction(e, "AXPress");
  return {error, since(start)};
}

std::string told(const Timed& t) { return std::to_string(t.error) + " after " + fixed(t.seconds); }

std::optional<bool> frontmost(const Element& app) {
  const auto value = ax::attr(app, "AXFrontmost");
  return value ? ax::boolean(*value) : std::nullopt;
}

// The first running application that wanted accepts.
std::optional<platform::Application> running(const std::function<bool(const platform::Application&)>& wanted) {
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
  for (const auto& app : platform::runningApplications()) {
    if (wanted(app)) return app;
  }
  return std::nullopt;
}

bool validUtf8(const std::string& text) {
  const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(at, left, &c);
    if (n <= 0) return false;
    at += n;
    left -= n;
  }
  return true;
}

std::string hex(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X", c);
    out += (out.empty() ? "" : " ") + std::string(two);
  }
  return out;
}

// A log file's path, the file itself removed.
std::string emptied(const std::string& path) {
  std::remove(path.c_str());
  return path;
}

// One fixture in one mode, its application element, and its log.
struct Fixture {
  std::string log;
  e2e::Premiere premiere;
  std::string problem;  // why it is not ready, or ""
  Element app;

  Fixture(const Options& o, const std::string& mode)
      : log(emptied(o.logs + "/probe-" + mode + ".log")), premiere(o.fixture, mode, log) {
    problem = e2e::ready(premiere, log, mode);
    if (problem.empty()) app = platform::createApplication(premiere.pid());
  }
};

// What a row says when it could not measure, with the fixture's own trouble.
std::string unmeasured(const Fixture& f, const std::string& why) {
  return "not measured: " + why + (f.problem.empty() ? "" : " (" + f.problem + ")");
}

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

// CFStringGetBytes on "a", U+D800, "b": how far it converts, into what.
struct Surrogate {
  CFIndex units = 0;
  CFIndex bytes = 0;
  std::string converted;
};

Surrogate surrogate() {
  const UniChar units[] = {'a', 0xD800, 'b'};
  const CFStringRef string = CFStringCreateWithCharacters(kCFAllocatorDefault, units, 3);
  Surrogate s;
  if (string == nullptr) return s;
  std::string buffer(16, '\0');
  CFIndex used = 0;
  s.units = CFStringGetBytes(string, CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false,
                             reinterpret_cast<UInt8*>(buffer.data()), static_cast<CFIndex>(buffer.size()), &used);
  CFRelease(string);
  s.bytes = used;
  s.converted = buffer.substr(0, static_cast<std::size_t>(used));
  return s;
}

Row loneSurrogate(const Fixture& f) {
  Row row = ask("lone-surrogate", true,
          "CFStringGetBytes stops at a UTF-16 unit that UTF-8 cannot carry (a lone surrogate) and reports how far it "
          "got; platform/mac/cf.cpp puts U+FFFD there and goes on, so that what clapper reads stays valid UTF-8.");
  const Surrogate s = surrogate();
  const std::string how = s.units == 1 ? "stops at it" : s.units == 3 ? "goes past it" : "stops elsewhere";
  row.seen = "on a, U+D800, b it " + how + ": " + std::to_string(s.units) + " of 3 units into " +
             std::to_string(s.bytes) + " bytes (" + hex(s.converted) + ")";
  // The fixture's label holds U+D800 between A and B; what Accessibility
  // carries over is read as clapper reads it, through the boundary.
  std::string label;
  for (const Element& window : ax::windows(f.app)) {
    for (const Element& kid : ax::kids(window)) {
      const std::string value = ax::str(kid, "AXValue");
      if (value.size() > 2 && value.front() == 'A' && value.back() == 'B') label = value;
    }
  }
  if (label.empty()) {
    row.seen += "; " + unmeasured(f, "the fixture's label was not found");
    row.holds = std::nullopt;
    return row;
  }
  row.seen += "; the fixture's label reads " + hex(label) + (validUtf8(label) ? " (valid)" : " (NOT valid UTF-8)");
  row.holds = s.units == 1 && validUtf8(label);
  return row;
}

Row bundleDirect(const Fixture& f) {
  Row row = ask("bundle-id-direct", true,
          "An application started from its executable, not through Launch Services (as the end-to-end cases start "
          "the fixture), is listed by NSWorkspace with its bundle identifier.");
  const pid_t pid = f.premiere.pid();
  std::optional<std::string> bundle;
  const bool listed = within(10, [&] {
    const auto app = running([&](const platform::Application& a) { return platform::processIdentifier(a) == pid; });
    if (app) bundle = platform::bundleIdentifier(*app);
    return app.has_value();
  });
  row.holds = bundle == fixtureBundle;
  row.seen = !listed ? "pid " + std::to_string(pid) + " not listed within 10 s"
                     : "listed as " + (bundle ? "\"" + *bundle + "\"" : std::string("no bundle identifier"));
  return row;
}

// Sends the fixture to the back by activating Finder: whether it went.
bool toTheBack(const Element& app) {
  const auto finder = running([](const platform::Application& a) {
    return platform::bundleIdentifier(a).value_or("") == "com.apple.finder";
  });
  if (finder) platform::activate(*finder, platform::activateIgnoringOtherApps);
  return within(2, [&] { return frontmost(app) == false; });
}

Row keysBackground(const Fixture& f) {
  Row row = ask("keys-background", false,
          "Keyboard events posted to an application's pid reach it also when it is not in front (clapper's Return, "
          "Escape and Shift-3 go to Premiere's pid).");
  if (!toTheBack(f.app)) {
    row.seen = unmeasured(f, "the fixture stayed in front after Finder was activated");
    return row;
  }
  ax::key(f.premiere.pid(), 7);  // x, which nothing in the fixture takes
  row.holds = within(2, [&] { return logged(f.log, "key 7"); });
  row.seen = *row.holds ? "the fixture, behind Finder, received the key" : "the fixture, behind Finder, saw no key in 2 s";
  return row;
}

Row activateBackground(const Fixture& f) {
  Row row = ask("activate-background", false,
          "activateWithOptions: with the option to ignore other applications brings the application to the front, "
          "also when a command-line process in the background asks (the option is deprecated from macOS 14 on).");
  if (!toTheBack(f.app)) {
    row.seen = unmeasured(f, "the fixture stayed in front after Finder was activated");
    return row;
  }
  const pid_t pid = f.premiere.pid();
  const auto app = running([&](const platform::Application& a) { return platform::processIdentifier(a) == pid; });
  const bool asked = app && platform::activate(*app, platform::activateIgnoringOtherApps);
  const auto start = Clock::now();
  row.holds = within(3, [&] { return frontmost(f.app) == true; });
  row.seen = std::string("activateWithOptions: answered ") + (asked ? "YES" : "NO") + "; " +
             (*row.holds ? "in front after " + fixed(since(start)) : "not in front after 3 s");
  return row;
}

Row pressDisabled(const Options& o) {
  Row row = ask("press-disabled", false,
          "AXPress on a disabled menu item does nothing: its action is not sent (the third attempt presses the "
          "Synchronize item even when it reads disabled).");
  Fixture f(o, "disabled");
  const Element item = synchronizeItem(f.app);
  if (!item) {
    row.seen = unmeasured(f, "no Synchronize item");
    return row;
  }
  const Timed press = timedPress(item);
  const bool sent = within(1.5, [&] { return logged(f.log, "menu Synchronize ignored"); });
  row.holds = !sent;
  row.seen = "AXPress answered " + told(press) + "; the action was " + (sent ? "sent" : "not sent");
  return row;
}

Row staleEnabled(const Options& o) {
  Row row = ask("stale-enabled", false,
          "A closed menu's AXEnabled follows the application's state without the menu being opened, also where "
          "Cocoa validates the item (the enable wait reads it so; a stale item is pressed on the third attempt).");
  Fixture f(o, "validate");
  const auto enabled = [&] {
    const auto value = ax::attr(synchronizeItem(f.app), "AXEnabled");
    return value ? ax::boolean(*value) : std::nullopt;
  };
  const auto show = [](std::optional<bool> b) { return b ? (*b ? "true" : "false") : "unreadable"; };
  const auto before = enabled();
  const Element timeline = menuItem(f.app, {"Window", "Timelines", "Sequence 01"});
  if (!timeline || !ax::press(timeline) || !within(2, [&] { return logged(f.log, "focus"); })) {
    row.seen = unmeasured(f, "the timeline could not be given the focus");
    return row;
  }
  const std::size_t validated = countPrefix(f.log, "validated Synchronize");
  const auto start = Clock::now();
  row.holds = within(3, [&] { return enabled() == true; });
  const double took = since(start);
  row.seen = std::string("before the focus: ") + show(before) + "; after it: " +
             (*row.holds ? "true after " + fixed(took) : "still false after 3 s") + "; AppKit validated the item " +
             std::to_string(countPrefix(f.log, "validated Synchronize") - validated) + " times meanwhile";
  return row;
}

Row modalPress(const Options& o) {
  Row row = ask("modal-press", true,
          "AXPress on an item whose action runs a modal loop is answered only when the item's messaging timeout (the "
          "default) has passed, failing with -25204, as the simulated desktop's stall plays it. The code relies on "
          "an answer within that timeout and on the dialog being readable then.");
  Fixture f(o, "modal");
  const Element item = synchronizeItem(f.app);
  if (!item) {
    row.seen = unmeasured(f, "no Synchronize item");
    return row;
  }
  const Timed sync = timedPress(item);
  // Polled as clapper polls for it, in case the action ran after the answer.
  Element dialog;
  within(3, [&] {
    for (const Element& window : ax::windows(f.app)) {
      if (ax::title(window) == "Synchronize Clips") dialog = window;
    }
    return static_cast<bool>(dialog);
  });
  row.seen = "Synchronize: " + told(sync) + "; the dialog " + (dialog ? "was" : "was not") + " read after it";
  row.holds = sync.seconds < defaultTimeout + 1.5 && dialog;
  if (!dialog) return row;
  Element audio, ok;
  for (const Element& kid : ax::kids(dialog)) {
    if (ax::title(kid) == "Audio") audio = kid;
    if (ax::role(kid) == "AXButton" && ax::title(kid) == "OK") ok = kid;
  }
  if (audio) ax::press(audio);
  if (ok) row.seen += "; OK, whose action runs the progress for 8 s: " + told(timedPress(ok));
  within(10, [&] { return logged(f.log, "progress done"); });
  return row;
}

// Both timeout rows come from one fixture that stops answering: elements
// are read first, the calls timed once it hangs.
std::vector<Row> timeouts(const Options& o) {
  Row plainRow = ask("default-timeout", true,
               "A call to an application that does not answer fails with -25204 after the default messaging timeout, "
               "about 6 s, which the simulated desktop plays for every element no timeout was set on.");
  Row childRow = ask("timeout-reaches-children", true,
               "A messaging timeout set on the application element applies to that element only; its windows and "
               "menu items keep the default (platform/mac/accessibility.cpp, and the simulated desktop alike).");
  Fixture f(o, "hang");
  const Element timed = platform::createApplication(f.premiere.pid());
  platform::setMessagingTimeout(timed, 1.0f);
  const ax::Elements timedWindows = ax::windows(timed);
  const Element timedItem = synchronizeItem(timed);
  const ax::Elements plainWindows = ax::windows(f.app);
  const bool early = logged(f.log, "hanging");
  if (!f.problem.empty() || early || timedWindows.empty() || !timedItem || plainWindows.empty() ||
      !within(5, [&] { return logged(f.log, "hanging"); })) {
    plainRow.seen = childRow.seen = unmeasured(f, early ? "the fixture hung before its elements were read"
                                                        : "the fixture's elements or its hang were not seen");
    return {plainRow, childRow};
  }
  const Timed plain = timedRead(plainWindows.front(), "AXTitle");
  plainRow.holds = plain.error == platform::error::cannotComplete && plain.seconds > defaultTimeout - 1 &&
                   plain.seconds < defaultTimeout + 1;
  plainRow.seen = "a window's AXTitle, no timeout set: " + told(plain);
  const Timed own = timedRead(timed, "AXRole");
  const Timed window = timedRead(timedWindows.front(), "AXTitle");
  const Timed item = timedRead(timedItem, "AXTitle");
  // Kept means about 1 s; the default is several times that.
  const auto kept = [](const Timed& t) { return t.error == platform::error::cannotComplete && t.seconds < 2.5; };
  childRow.holds = kept(own) && !kept(window) && !kept(item);
  childRow.seen = "1 s set on the application element: its own read " + told(own) + ", its window's " +
                  told(window) + ", its Synchronize item's " + told(item);
  return {plainRow, childRow};
}

// Read only, never pressed: what a running Premiere shows of Synchronize.
Row premiereMenu() {
  Row row = ask("premiere-synchronize", false,
          "Premiere's Synchronize item is found by clapper's pattern in its menus, and its AXEnabled can be read "
          "with the menu closed.");
  const auto app = running([](const platform::Application& a) {
    const std::string bundle = platform::bundleIdentifier(a).value_or("");
    return bundle.rfind(clapper::premierePrefix, 0) == 0 && bundle != fixtureBundle;
  });
  if (!app) {
    row.seen = "not measured: no Premiere runs";
    return row;
  }
  const Element premiere = platform::createApplication(platform::processIdentifier(*app));
  platform::setMessagingTimeout(premiere, clapper::messagingTimeout);
  const clapper::Pattern sync = clapper::compile(clapper::syncPattern);
  const auto start = Clock::now();
  row.seen = platform::bundleIdentifier(*app).value_or("") + ": ";
  for (const Element& top : ax::kids(element(premiere, "AXMenuBar"))) {
    for (const Element& menu : ax::kids(top)) {
      for (const Element& item : ax::kids(menu)) {
        if (row.holds || !clapper::search(sync, ax::title(item))) continue;
        const auto value = ax::attr(item, "AXEnabled");
        const auto on = value ? ax::boolean(*value) : std::nullopt;
        row.holds = true;
        row.seen += "\"" + ax::title(item) + "\" in \"" + ax::title(top) + "\", AXEnabled " +
                    (on ? (*on ? "true" : "false") : "unreadable") + " with the menu closed";
      }
    }
  }
  if (!row.holds) {
    row.holds = false;
    row.seen += "no Synchronize item in the menus";
  }
  row.seen += "; the walk took " + fixed(since(start));
  return row;
}

std::string verdict(const Row& row) {
  if (!row.holds) return "not measured";
  return *row.holds ? "holds" : "DOES NOT HOLD";
}

nlohmann::json asJson(const std::string& system, const std::vector<Row>& rows) {
  nlohmann::json out{{"system", system}, {"rows", nlohmann::json::array()}};
  for (const Row& row : rows) {
    out["rows"].push_back({{"id", row.id},
                           {"relied", row.relied},
                           {"assumed", row.assumed},
                           {"holds", row.holds ? nlohmann::json(*row.holds) : nlohmann::json()},
                           {"seen", row.seen}});
  }
  return out;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--trusted" && argc == 2) {
      o.trusted = true;
    } else if (arg == "--premiere") {
      o.premiere = true;
    } else if (arg == "--json" && value) {
      o.json = argv[++i];
    } else if (arg == "--fixture" && value) {
      o.fixture = argv[++i];
    } else if (arg == "--logs" && value) {
      o.logs = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::cerr << "usage: probe [--json FILE] [--fixture PATH] [--logs DIR] [--premiere]\n       probe --trusted\n";
    return 2;
  }
  if (options->trusted) {
    const bool trusted = platform::isTrusted(false);
    std::cout << (trusted ? "trusted" : "not trusted") << "\n";
    return trusted ? 0 : 1;
  }
  utsname machine{};
  uname(&machine);
  const std::string system = platform::systemVersion() + " (" + machine.machine + ")";

  std::vector<Row> rows{trustPrompt(), tccResponsible()};
  {
    const Fixture normal(*options, "normal");
    rows.push_back(bundleDirect(normal));
    rows.push_back(loneSurrogate(normal));
    rows.push_back(keysBackground(normal));
    rows.push_back(activateBackground(normal));
  }
  rows.push_back(pressDisabled(*options));
  rows.push_back(staleEnabled(*options));
  rows.push_back(modalPress(*options));
  for (Row& row : timeouts(*options)) rows.push_back(row);
  if (options->premiere) rows.push_back(premiereMenu());

  std::cout << "probe on " << system << "\n";
  bool failed = false;
  for (const Row& row : rows) {
    std::cout << "\n" << row.id << std::string(row.id.size() < 26 ? 26 - row.id.size() : 1, ' ') << verdict(row)
              << (row.relied ? "  (relied on)" : "  (informs)") << "\n    assumed: " << row.assumed
              << "\n    seen:    " << row.seen << "\n";
    if (row.relied && row.holds != true) failed = true;
  }
  if (!options->json.empty()) {
    std::ofstream file(options->json);
    file << asJson(system, rows).dump(2) << "\n";
    if (!file) {
      std::cerr << "probe: cannot write " << options->json << "\n";
      return 1;
    }
  }
  return failed ? 1 : 0;
}

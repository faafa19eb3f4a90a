// What the code assumes of macOS where Apple's documentation leaves it
// open, measured on this Mac against the fixture application (and, with
// --premiere, read from a running Premiere, never pressed). Prints one
// table and writes the same rows as JSON. Exits with 1 when an assumption
// that the code relies on does not hold or could not be measured; rows that
// only inform never fail it.
//
//   probe [--json FILE] [--fixture PATH] [--logs DIR] [--premiere]
//   probe --trusted
//   probe --trusted-alone
//
// --trusted only says whether this process is trusted for Accessibility
// (status 0) or not (1), without the prompt: the workflow asks it before it
// writes the TCC database. --trusted-alone says the same of this program as
// its own responsible process, as the workflow asks before it grants the
// probe itself.
//
// The row ids are stable: the simulated implementation of Apple's calls
// names its choices after them. Each row's text says what is assumed.
#include <ApplicationServices/ApplicationServices.h>
#include <sys/utsname.h>
#include <utf8proc.h>

#include <algorithm>
#include <atomic>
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
#include "ax/tree.h"
#include "e2e/desktop.h"
#include "e2e/probe.h"
#include "platform/platform.h"

namespace {

using e2e::ask;
using e2e::Clock;
using e2e::described;
using e2e::element;
using e2e::fixed;
using e2e::fixtureBundle;
using e2e::frontmost;
using e2e::Row;
using e2e::running;
using e2e::since;
using platform::Element;


struct Options {
  std::string json;
  std::string fixture = FIXTURE_BINARY;
  std::string logs = E2E_LOG_DIR;
  bool premiere = false;
  bool trusted = false;
  bool alone = false;
  std::string self;  // this program, as started
};

// The default messaging timeout that the simulated desktop plays.
constexpr double defaultTimeout = 6.0;



// Waits up to seconds for condition, trying every 50 ms.
bool within(double seconds, const std::function<bool()>& condition) {
  // The condition is tried at least once, even for zero seconds. Its own running time counts
  // towards the limit, but a try that has begun is not cut short, so a condition that blocks in an
  // Accessibility call can overrun it.
  const auto start = Clock::now();
  do {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (since(start) < seconds);
  // A last try after the deadline, so that something that became true during the final 50 ms sleep
  // or a slow try still counts.
  return condition();
}

// Compares whole lines, so "menu Synchronize" is not satisfied by "menu Synchronize ignored". It
// looks at the log from its beginning, so a line written by an earlier step also matches; where a
// step is repeated on one fixture, compare countPrefix before and after instead.
bool logged(const std::string& log, const std::string& line) {
  const auto all = e2e::lines(log);
  return std::find(all.begin(), all.end(), line) != all.end();
}

// Counts the lines that begin with prefix; rfind from position 0 can match nowhere else. Callers
// take the count before an action and compare it afterwards, which tells new lines from older
// identical ones.
std::size_t countPrefix(const std::string& log, const std::string& prefix) {
  const auto all = e2e::lines(log);
  return static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}


// A menu item by the titles on its way from the menu bar; a menu's items
// sit in the AXMenu below its title.
Element menuItem(const Element& app, const std::vector<std::string>& titles) {
  // Goes down one level per title. For {"Clip", "Synchronize..."} the first round finds Clip among
  // the menu bar's children; in the second, Clip's child is an AXMenu, so that menu's own children
  // are searched. A title that is not found gives an empty Element, which callers must test before
  // they use it.
  Element at = element(app, "AXMenuBar");
  for (const std::string& title : titles) {
    Element next;
    for (const Element& kid : ax::kids(at)) {
      const ax::Elements inner = ax::role(kid) == "AXMenu" ? ax::kids(kid) : ax::Elements{kid};
      for (const Element& candidate : inner) {
        // The first match wins when a title occurs twice on a level; the loops run on, but next is
        // no longer replaced.
        if (!next && ax::title(candidate) == title) next = candidate;
      }
    }
    if (!next) return {};
    at = next;
  }
  return at;
}

Element synchronizeItem(const Element& app) { return menuItem(app, {"Clip", "Synchronize..."}); }

// The fixture's own menu, which hides it, closes its windows or hangs it.
Element fixtureItem(const Element& app, const std::string& title) { return menuItem(app, {"Premiere Fixture", title}); }


struct Timed {
  int error;
  double seconds;
};

// The value read is dropped, since the timing rows need just the error code and the time until the
// answer, whether that answer is a success or a failure.
Timed timedRead(const Element& e, const char* name) {
  const auto start = Clock::now();
  const int error = platform::copyAttribute(e, name).error;
  return {error, since(start)};
}

// Uses platform::performAction directly because the rows report the error code itself, while
// ax::press is used in this file as a plain yes or no.
Timed timedPress(const Element& e) {
  const auto start = Clock::now();
  const int error = platform::performAction(e, "AXPress");
  return {error, since(start)};
}

std::string told(const Timed& t) { return std::to_string(t.error) + " after " + fixed(t.seconds); }



// utf8proc_iterate returns the length of the sequence it decoded, or a negative code for malformed
// input, which includes a surrogate encoded in three bytes. Leaving on n <= 0 also guarantees that
// the loop advances. Empty text is valid.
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

// The bytes are taken as unsigned char; a signed one above 0x7F would be widened to a negative int
// and print as more than two digits. "A", U+FFFD, "B" comes out as "41 EF BF BD 42".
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
  // Removing the old file matters because the rows decide by lines found in the log; one left by
  // an earlier run would count as something this fixture did. Returning the path lets Fixture do
  // this inside its initializer list.
  std::remove(path.c_str());
  return path;
}

// An attribute's text as the application sent it, in UTF-16 units, before
// any conversion of ours ("" when it is no string). platform/mac keeps the
// AXUIElementRef itself in an Element.
std::string rawUnits(const Element& e, const std::string& name) {
  const CFStringRef attribute = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(name.data()),
                                                        static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8, false);
  if (attribute == nullptr) return "";
  CFTypeRef value = nullptr;
  const AXError error = AXUIElementCopyAttributeValue(static_cast<AXUIElementRef>(e.ref.get()), attribute, &value);
  CFRelease(attribute);
  std::string text;
  if (error == kAXErrorSuccess && value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()) {
    const auto string = static_cast<CFStringRef>(value);
    std::vector<UniChar> units(static_cast<std::size_t>(CFStringGetLength(string)));
    CFStringGetCharacters(string, CFRangeMake(0, static_cast<CFIndex>(units.size())), units.data());
    for (const UniChar unit : units) {
      char four[8];
      std::snprintf(four, sizeof four, "%04X", static_cast<unsigned>(unit));
      text += (text.empty() ? "" : " ") + std::string(four);
    }
  }
  if (value != nullptr) CFRelease(value);
  return text;
}

// One fixture in one mode, its application element, and its log.
struct Fixture {
  // Members are initialized in the order of their declaration, so log has to stay ahead of
  // premiere: the path must be set and the old file gone before the fixture is started with it.
  std::string log;
  e2e::Premiere premiere;
  std::string problem;  // why it is not ready, or ""
  Element app;

  Fixture(const Options& o, const std::string& mode)
      : log(emptied(o.logs + "/probe-" + mode + ".log")), premiere(o.fixture, mode, log) {
    // app stays an empty Element unless the fixture is ready. Rows that go on to look for an item
    // then report that item as missing, and unmeasured adds problem as the underlying reason.
    problem = e2e::ready(premiere, log, mode);
    if (problem.empty()) app = platform::createApplication(premiere.pid());
  }
};

// What a row says when it could not measure, with the fixture's own trouble.
std::string unmeasured(const Fixture& f, const std::string& why) {
  return "not measured: " + why + (f.problem.empty() ? "" : " (" + f.problem + ")");
}

// CFStringGetBytes on "a", U+D800, "b": how far it converts, into what.
struct Surrogate {
  // units counts the UTF-16 units consumed and bytes the UTF-8 bytes produced. If the string
  // cannot be created both stay 0, which loneSurrogate reports as stopping elsewhere.
  CFIndex units = 0;
  CFIndex bytes = 0;
  std::string converted;
};

Surrogate surrogate() {
  const UniChar units[] = {'a', 0xD800, 'b'};
  const CFStringRef string = CFStringCreateWithCharacters(kCFAllocatorDefault, units, 3);
  Surrogate s;
  if (string == nullptr) return s;
  // Sixteen bytes are ample: one UTF-16 unit needs at most three bytes in UTF-8, so three units
  // need nine at most. A stop short of 3 units is therefore due to the surrogate and not to a full
  // buffer.
  std::string buffer(16, '\0');
  CFIndex used = 0;
  // The loss byte of 0 asks for no substitute, so the conversion ends at a character it cannot
  // carry; the result is the number of units converted, and used receives the bytes. The string
  // comes from a Create function and is ours to release once this is done.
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
  // Found by its identifier, so that whatever text arrives is recorded.
  std::optional<std::string> label;
  std::string units;
  for (const Element& window : ax::windows(f.app)) {
    for (const Element& e : ax::all(window, 0, 4)) {
      if (label || ax::str(e, "AXIdentifier") != "odd-label") continue;
      label = ax::str(e, "AXValue");
      units = rawUnits(e, "AXValue");
    }
  }
  if (!label) {
    row.seen += "; " + unmeasured(f, "the fixture's label (AXIdentifier odd-label) was not found");
    row.holds = std::nullopt;
    return row;
  }
  // Our conversion puts U+FFFD in the surrogate's place either way: only the
  // units tell whether Accessibility carried it over or replaced it.
  const std::string carried = units == "0041 D800 0042"   ? ", the surrogate carried intact"
                              : units == "0041 FFFD 0042" ? ", the surrogate replaced by the system"
                                                          : "";
  row.seen += "; the fixture's label arrives as the UTF-16 units " + (units.empty() ? "(no string)" : units) +
              carried + ", read through the boundary as " + hex(*label) + (validUtf8(*label) ? " (valid)" : " (NOT valid UTF-8)") +
              (*label == "A\xEF\xBF\xBD" "B" ? ", U+FFFD in the surrogate's place" : ", not A U+FFFD B");
  row.holds = s.units == 1 && validUtf8(*label);
  return row;
}

Row bundleDirect(const Fixture& f) {
  Row row = ask("bundle-id-direct", true,
          "An application started from its executable, not through Launch Services (as the end-to-end cases start "
          "the fixture), is listed by NSWorkspace with its bundle identifier.");
  const pid_t pid = f.premiere.pid();
  std::optional<std::string> bundle;
  // Polls until the pid is listed, and keeps the identifier from that same try. An application
  // that is listed without an identifier ends the wait too; bundle is then empty, compares unequal
  // to fixtureBundle, and the row does not hold.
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

// Sends the fixture to the back without activating anything (macOS 14 and
// later refuse activation asked from the background): its own Hide, pressed
// through Accessibility. Whether it went.
bool toTheBack(const Fixture& f) {
  // The outcome of the press is not used; what decides is AXFrontmost, so a fixture that was
  // already behind counts as well. An unreadable AXFrontmost is an empty optional, equal to
  // neither false nor true, and fails here just as it does in toTheFront.
  const Element hide = fixtureItem(f.app, "Hide Premiere Fixture");
  if (hide) ax::press(hide);
  return within(2, [&] { return frontmost(f.app) == false; });
}

// The fixture puts itself in front, or behind with its windows still
// shown, through its own menu, pressed through Accessibility: from macOS 14
// on an application may activate itself where another may not activate it.
bool activeItself(const Fixture& f, bool active) {
  const Element item = fixtureItem(f.app, active ? "Activate Premiere Fixture" : "Deactivate Premiere Fixture");
  if (item) ax::press(item);
  return within(3, [&] { return frontmost(f.app) == active; });
}

std::string hiddenText(const Fixture& f) {
  const auto value = ax::attr(f.app, "AXHidden");
  const auto hidden = value ? ax::boolean(*value) : std::nullopt;
  return hidden ? (*hidden ? "hidden" : "visible") : "AXHidden unreadable";
}

std::string frontText(const Fixture& f) {
  const auto front = frontmost(f.app);
  return front ? (*front ? "in front" : "not in front") : "AXFrontmost unreadable";
}

// Keys that act: Shift-3 reaching the timeline window's responder chain, and
// Return reaching the Synchronize dialog's default button.
struct KeysActed {
  bool received = false;  // the application saw the Shift-3 event at all
  bool shift3 = false;
  bool dialog = false;  // the dialog opened, so Return could be tried
  bool ret = false;
};

KeysActed keysAct(const Fixture& f) {
  KeysActed k;
  // Counts are taken before each step because keysBackground calls this twice on one fixture,
  // first hidden and then active. In the second call the log already holds the lines of the first,
  // and looking for their mere presence would succeed at once.
  const std::size_t acted = countPrefix(f.log, "shift-3 acted");
  const std::size_t seen = countPrefix(f.log, "key 20 shift");
  ax::key(f.premiere.pid(), 20, true);
  k.shift3 = within(1.5, [&] { return countPrefix(f.log, "shift-3 acted") > acted; });
  // Read after the wait above, so an event that arrived but did not act has had 1.5 s to show up
  // in the log. This is what tells "received, did not act" from "not received".
  k.received = countPrefix(f.log, "key 20 shift") > seen;
  const std::size_t dialogs = countPrefix(f.log, "dialog shown");
  const std::size_t oks = countPrefix(f.log, "ok ");
  // The dialog is opened through Accessibility rather than by a key, so whether Return works is
  // measured independently of whether Shift-3 did.
  const Element item = synchronizeItem(f.app);
  if (item) ax::press(item);
  k.dialog = within(2, [&] { return countPrefix(f.log, "dialog shown") > dialogs; });
  if (!k.dialog) return k;
  ax::key(f.premiere.pid(), 36);
  k.ret = within(1.5, [&] { return countPrefix(f.log, "ok ") > oks; });
  // The progress window of an accepted OK goes by itself; a dialog that
  // stayed is cancelled through Accessibility, since keys may not act.
  if (k.ret) {
    within(3, [&] { return logged(f.log, "progress done"); });
    return k;
  }
  // Closing the dialog leaves the fixture usable for the next call, which has to open a dialog of
  // its own before it can try Return.
  for (const Element& window : ax::windows(f.app)) {
    if (ax::title(window) != "Synchronize Clips") continue;
    for (const Element& kid : ax::kids(window)) {
      if (ax::role(kid) == "AXButton" && ax::title(kid) == "Cancel") ax::press(kid);
    }
  }
  return k;
}

// The strongest finding is tested first: a Shift-3 that acted is not also described as received.
// Return is described as not tried when no dialog opened, which differs from a Return that had no
// effect.
std::string told(const KeysActed& k) {
  return std::string("Shift-3 ") + (k.shift3 ? "acted" : k.received ? "received, did not act" : "not received") +
         ", Return " + (!k.dialog ? "not tried (no dialog)" : k.ret ? "pressed OK" : "did not press OK");
}

Row keysBackground(const Options& o) {
  Row row = ask("keys-background", false,
          "Keyboard events posted to an application's pid act as typed keys also when it is not in front, its "
          "windows still shown (where Premiere sits when the user looked elsewhere): Shift-3 reaches the timeline "
          "window's responder chain and Return the dialog's default button (clapper's Return, Escape and Shift-3 go "
          "to Premiere's pid). Also measured: active, and hidden.");
  Fixture f(o, "normal");
  if (!f.problem.empty()) {
    row.seen = unmeasured(f, "no fixture");
    return row;
  }
  row.seen = std::string("CGPreflightPostEventAccess: ") + (CGPreflightPostEventAccess() ? "true" : "false") +
             "; after launch the fixture was " + (logged(f.log, "ready normal in front") ? "active" : "not active") +
             " (" + frontText(f) + ")";
  // The timeline window key again, as choosing a timeline makes it.
  const auto timelineKey = [&] {
    const Element timeline = menuItem(f.app, {"Window", "Timelines", "Sequence 01"});
    if (timeline) ax::press(timeline);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  if (activeItself(f, false)) {
    timelineKey();
    const KeysActed inactive = keysAct(f);
    row.seen += "; inactive (" + hiddenText(f) + "): " + told(inactive);
    row.holds = inactive.shift3 && inactive.ret;
  } else {
    row.seen += "; inactive: " + unmeasured(f, "the fixture stayed in front after its Deactivate");
  }
  if (activeItself(f, true)) {
    timelineKey();
    row.seen += "; active: " + told(keysAct(f));
  } else {
    row.seen += "; active: not measured, it did not come to the front after its Activate";
  }
  // Made key before the Hide: a window ordered front in a hidden
  // application may show it again.
  timelineKey();
  if (toTheBack(f)) {
    row.seen += "; hidden (" + hiddenText(f) + "): " + told(keysAct(f));
  } else {
    row.seen += "; hidden: not measured, the fixture stayed in front after its Hide";
  }
  return row;
}

Row activateBackground(const Fixture& f) {
  Row row = ask("activate-background", false,
          "activateWithOptions: with the option to ignore other applications brings the application to the front, "
          "also when a command-line process in the background asks (the option is deprecated from macOS 14 on).");
  // The fixture must be behind first; otherwise one that was still in front from its launch would
  // pass without activation having done anything.
  if (!toTheBack(f)) {
    row.seen = unmeasured(f, "the fixture stayed in front after its Hide");
    return row;
  }
  const pid_t pid = f.premiere.pid();
  const auto app = running([&](const platform::Application& a) { return platform::processIdentifier(a) == pid; });
  // asked is what the call answered, while holds rests on AXFrontmost afterwards, so a YES that
  // brings nothing to the front does not hold. A fixture that is not listed is reported as NO. The
  // clock starts once the call has returned, so its own duration is not in the time shown.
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
  // In this mode the log line "menu Synchronize ignored" is the sign that the action arrived
  // although the item is disabled. That it was not sent is concluded from 1.5 s without the line;
  // the code that AXPress answered is reported but does not enter the verdict.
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
  // Looks the item up anew from the menu bar for every reading, so a value kept with an old
  // reference plays no part. An attribute that is absent or not a boolean gives an empty optional,
  // which does not equal true.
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
  // Taken after the focus has been logged, so the difference printed at the end covers the
  // validations during the wait for AXEnabled and not the earlier ones.
  const std::size_t validated = countPrefix(f.log, "validated Synchronize");
  const auto start = Clock::now();
  row.holds = within(3, [&] { return enabled() == true; });
  const double took = since(start);
  row.seen = std::string("before the focus: ") + show(before) + "; after it: " +
             (*row.holds ? "true after " + fixed(took) : "still false after 3 s") + "; AppKit validated the item " +
             std::to_string(countPrefix(f.log, "validated Synchronize") - validated) + " times meanwhile";
  return row;
}

// A press made on another thread, with this one reading the application's
// window list every 0.5 s until the press is answered: whether reads are
// answered while a press is pending, and how fast.
struct Pending {
  // reads counts the attempts and answered the ones that succeeded; slowest covers failed reads
  // too, so a read that ran into its timeout shows there. A press that is answered before the
  // first read leaves all three at zero.
  Timed press{};
  int reads = 0;
  int answered = 0;
  double slowest = 0;
};

Pending pressReading(const Element& pressed, const Element& app) {
  Pending p;
  std::atomic<bool> done{false};
  // The press blocks its caller until it is answered, hence the second thread. It writes p.press
  // and then the atomic done, while this thread touches the other members; p.press is looked at
  // after join.
  std::thread presser([&] {
    p.press = timedPress(pressed);
    done = true;
  });
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Checked again after the sleep, so that no read is begun once the press is known to be
    // answered. A press answered within the first 0.5 s therefore reports 0 of 0 reads.
    if (done) break;
    const Timed read = timedRead(app, "AXWindows");
    ++p.reads;
    if (read.error == platform::error::success) ++p.answered;
    p.slowest = std::max(p.slowest, read.seconds);
  }
  // Needed before p is returned: the thread refers to p, done and pressed on this stack frame, and
  // destroying a thread that is still joinable would terminate the program.
  presser.join();
  return p;
}

std::string told(const Pending& p) {
  return told(p.press) + "; meanwhile " + std::to_string(p.answered) + " of " + std::to_string(p.reads) +
         " reads of AXWindows answered, the slowest after " + fixed(p.slowest);
}

Row modalPress(const Options& o) {
  Row row = ask("modal-press", true,
          "AXPress on an item whose action runs a modal loop is answered only when the item's messaging timeout (the "
          "default) has passed, failing with -25204, as the simulated desktop's stall plays it. The code relies on "
          "an answer within that timeout and on the dialog being readable then; the codes, the durations and the "
          "reads made while a press is pending say which of the two the Mac does.");
  Fixture f(o, "modal");
  const Element item = synchronizeItem(f.app);
  if (!item) {
    row.seen = unmeasured(f, "no Synchronize item");
    return row;
  }
  const Pending sync = pressReading(item, f.app);
  // Polled as clapper polls for it, in case the action ran after the answer.
  Element dialog;
  within(3, [&] {
    for (const Element& window : ax::windows(f.app)) {
      if (ax::title(window) == "Synchronize Clips") dialog = window;
    }
    return static_cast<bool>(dialog);
  });
  row.seen = "Synchronize: " + told(sync) + "; the dialog " + (dialog ? "was" : "was not") + " read after it";
  // The limit is 6.0 + 1.5 = 7.5 s. A press that fails with -25204 after 6.1 s still holds
  // provided the dialog was read, because the answer's code is reported and not judged. A missing
  // dialog makes the row false, and since it is relied on the probe fails.
  row.holds = sync.press.seconds < defaultTimeout + 1.5 && dialog;
  if (!dialog) return row;
  Element audio, ok;
  for (const Element& kid : ax::kids(dialog)) {
    if (ax::title(kid) == "Audio") audio = kid;
    if (ax::role(kid) == "AXButton" && ax::title(kid) == "OK") ok = kid;
  }
  if (audio) ax::press(audio);
  // OK's press is reported for comparison and has no part in the verdict, which was settled above.
  if (ok) row.seen += "; OK, whose action runs the progress for 8 s: " + told(pressReading(ok, f.app));
  // Gives the 8 s progress time to end before the row returns and its fixture goes away; the
  // result is not needed.
  within(10, [&] { return logged(f.log, "progress done"); });
  return row;
}

// The timeout rows come from one fixture that stops answering when asked:
// elements are read first, the calls timed once it hangs (for 60 s, longer
// than all the reads below take).
std::vector<Row> timeouts(const Options& o) {
  Row plainRow = ask("default-timeout", true,
               "A call to an application that does not answer fails with -25204 after the default messaging timeout, "
               "about 6 s, which the simulated desktop plays for every element no timeout was set on, also one "
               "made while the application hangs.");
  Row childRow = ask("timeout-reaches-children", true,
               "A messaging timeout set on the application element applies to that element only; its windows and "
               "menu items keep the default (platform/mac/accessibility.cpp, and the simulated desktop alike).");
  Row sameRow = ask("timeout-per-element", false,
               "A messaging timeout set through one reference to an element holds for every reference to the same "
               "element (CFEqual), as the scenario format plays it; public reports say it does not carry over.");
  Fixture f(o, "hang");
  // timed and other are separate references to the same application. The timeout is set through
  // timed alone, so that reading through other later shows whether it belongs to the reference or
  // to the element.
  const Element timed = platform::createApplication(f.premiere.pid());
  platform::setMessagingTimeout(timed, 1.0f);
  const Element other = platform::createApplication(f.premiere.pid());
  // This item is reached through timed and plainItem through f.app, which has no timeout set on
  // it. Comparing the two shows whether a timeout is handed down to elements read through the one
  // that has it.
  const Element timedItem = synchronizeItem(timed);
  const Element plainItem = synchronizeItem(f.app);
  // Two references to the timeline window; a timeout is set through the first.
  const ax::Elements plainWindows = ax::windows(f.app);
  const ax::Elements againWindows = ax::windows(f.app);
  const Element hang = fixtureItem(f.app, "Hang");
  const bool found = f.problem.empty() && timedItem && plainItem && !plainWindows.empty() &&
                     !againWindows.empty() && hang;
  if (found) platform::setMessagingTimeout(plainWindows.front(), 1.0f);
  // found is tested first, so an empty hang is not pressed. The timings below mean something only
  // once the log says "hanging"; without it all three rows are left unmeasured, and the two that
  // are relied on fail the probe.
  if (!found || !ax::press(hang) || !within(5, [&] { return logged(f.log, "hanging"); })) {
    plainRow.seen = childRow.seen = sameRow.seen =
        unmeasured(f, found ? "the hang asked for was not seen" : "the fixture's elements or its Hang item were not read");
    return {plainRow, childRow, sameRow};
  }
  // Kept means about 1 s; the default is several times that.
  const auto kept = [](const Timed& t) { return t.error == platform::error::cannotComplete && t.seconds < 2.5; };
  // With a default of 6 s this accepts failures after more than 5 and less than 7 s, which leaves
  // room for scheduling while still telling the default from the 1 s set elsewhere.
  const auto waited = [](const Timed& t) {
    return t.error == platform::error::cannotComplete && t.seconds > defaultTimeout - 1 && t.seconds < defaultTimeout + 1;
  };
  // The reads run one after another and each waits out its timeout. If all but timed's own take
  // the default, that is five times 6 s and once 1 s, about 31 s, which fits in the 60 s hang;
  // further reads have to fit in what remains.
  const Timed plain = timedRead(plainItem, "AXTitle");
  const Timed fresh = timedRead(platform::createApplication(f.premiere.pid()), "AXRole");
  plainRow.holds = waited(plain) && waited(fresh);
  plainRow.seen = "the Synchronize item's AXTitle, no timeout set on it: " + told(plain) +
                  "; a fresh application element made during the hang: " + told(fresh);
  const Timed own = timedRead(timed, "AXRole");
  const Timed item = timedRead(timedItem, "AXTitle");
  childRow.holds = kept(own) && !kept(item);
  childRow.seen = "1 s set on the application element: its own read " + told(own) +
                  ", its Synchronize item's (read through it) " + told(item);
  const Timed app = timedRead(other, "AXRole");
  const Timed window = timedRead(againWindows.front(), "AXTitle");
  // Both kinds of element must keep the timeout for the row to hold. The texts "equal" and "NOT
  // equal" in seen matter here: if the references did not compare equal, the reading says nothing
  // about two references to one element.
  sameRow.holds = kept(app) && kept(window);
  sameRow.seen = "1 s set through one reference; read through another: the application " + told(app) +
                 " (the references " + (platform::same(timed, other) ? "equal" : "NOT equal") + "), a window " +
                 told(window) + " (" + (platform::same(plainWindows.front(), againWindows.front()) ? "equal" : "NOT equal") +
                 ")";
  return {plainRow, childRow, sameRow};
}

// In the validating fixture: whether reading AXEnabled makes AppKit
// validate, and whether AXPress on an item that still reads disabled after
// the state changed validates it and runs its action.
Row pressStale(const Options& o) {
  Row row = ask("press-stale", false,
          "AXPress on a menu item whose AXEnabled is stale (the application can run it, the item still reads "
          "disabled until AppKit validates it) validates it and runs the action; reading AXEnabled does not "
          "validate.");
  Fixture f(o, "validate");
  const Element sync = synchronizeItem(f.app);
  const Element timeline = menuItem(f.app, {"Window", "Timelines", "Sequence 01"});
  if (!sync || !timeline) {
    row.seen = unmeasured(f, "no Synchronize or Timelines item");
    return row;
  }
  // Counts the fixture's own log lines about validation. The count is taken anew before the read
  // and again before the press, so that each number printed belongs to one of the two.
  const auto validations = [&] { return countPrefix(f.log, "validated Synchronize"); };
  std::size_t before = validations();
  // The value is dropped on purpose: the question is whether asking for it makes AppKit validate.
  // The half second that follows lets a validation reach the log before it is counted.
  ax::attr(sync, "AXEnabled");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  row.seen = "a read of AXEnabled: " + std::to_string(validations() - before) + " validations";
  if (!ax::press(timeline) || !within(2, [&] { return logged(f.log, "focus"); })) {
    row.seen += "; " + unmeasured(f, "the timeline could not be given the focus");
    return row;
  }
  // Read once, straight after the focus and before the press, to record whether the item really
  // was stale. If it already reads true the press proves little about stale items, so this text
  // has to be read together with the verdict.
  const auto value = ax::attr(sync, "AXEnabled");
  const auto on = value ? ax::boolean(*value) : std::nullopt;
  before = validations();
  const Timed press = timedPress(sync);
  // The whole line "menu Synchronize" is what shows that the action ran; the fixture's "menu
  // Synchronize ignored" does not match it.
  const bool fired = within(1.5, [&] { return logged(f.log, "menu Synchronize"); });
  row.holds = fired;
  row.seen += std::string("; right after the focus AXEnabled read ") + (on ? (*on ? "true" : "false") : "unreadable") +
              "; AXPress answered " + told(press) + ", " + std::to_string(validations() - before) +
              " validations, the action " + (fired ? "ran" : "did not run");
  return row;
}

// The fixture's windows taken away by one item of its menu, which logs
// done: whether AXWindows is empty then, and whether a read on a reference
// kept to one of them answers with keptError.
Row windowsAway(const Options& o, Row row, const std::string& item, const std::string& done, int keptError,
                const std::string& which) {
  Fixture f(o, "normal");
  const ax::Elements windows = ax::windows(f.app);
  const Element away = fixtureItem(f.app, item);
  if (windows.empty() || !away || !ax::press(away) || !within(2, [&] { return logged(f.log, done); })) {
    row.seen = unmeasured(f, "the fixture's " + item + " did not take its windows away");
    return row;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const platform::Read list = platform::copyAttribute(f.app, "AXWindows");
  const platform::Read kept = platform::copyAttribute(windows.front(), "AXTitle");
  const auto* array = std::get_if<platform::Values>(&list.value.data);
  row.holds = list.error == platform::error::success && array != nullptr && array->empty() && kept.error == keptError;
  row.seen = "AXWindows: " + described(list) + "; AXTitle of the " + which + " window: " + described(kept);
  return row;
}

// An application with all its windows closed (and freed), and a window
// closed under a reference kept to it.
Row noWindows(const Options& o) {
  return windowsAway(o,
                     ask("windows-none", false,
                         "An application without windows answers AXWindows with an empty array, and reads on a window "
                         "that was closed fail with -25202 (invalid element), as the simulated desktop plays a closed "
                         "window."),
                     "Close All Windows", "windows closed", platform::error::invalidElement, "closed");
}

// Windows taken off the screen but kept alive, as the fixture dismisses
// its dialogs and as an application may: whether AXWindows still lists them,
// which every wait for a dialog to close reads.
Row orderedOut(const Options& o) {
  return windowsAway(o,
                     ask("windows-ordered-out", false,
                         "A window ordered out (off the screen, not closed) is no longer listed in AXWindows, and reads "
                         "on a reference kept to it still answer, so that a dialog taken off the screen counts as "
                         "closed as one that was closed."),
                     "Order Out All Windows", "windows ordered out", platform::error::success, "ordered-out");
}

std::string verdict(const Row& row) {
  // holds has three states, and an empty one must be told apart before it is dereferenced: not
  // measured is a different result from false.
  if (!row.holds) return "not measured";
  return *row.holds ? "holds" : "DOES NOT HOLD";
}

nlohmann::json asJson(const std::string& system, const std::vector<Row>& rows) {
  nlohmann::json out{{"system", system}, {"rows", nlohmann::json::array()}};
  for (const Row& row : rows) {
    // An unmeasured row gets a JSON null for holds, so a reader of the file can tell it from
    // false. Both branches are spelled as json values because the conditional needs one common
    // type.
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
  o.self = argv[0];
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--trusted" && argc == 2) {
      o.trusted = true;
    } else if (arg == "--trusted-alone" && argc == 2) {
      o.alone = true;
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
    std::cerr << "usage: probe [--json FILE] [--fixture PATH] [--logs DIR] [--premiere]\n       probe --trusted\n       probe --trusted-alone\n";
    return 2;
  }
  if (options->trusted || options->alone) {
    const std::optional<bool> answer = options->alone ? e2e::trustedAlone(options->self) : platform::isTrusted(false);
    if (!answer) {
      std::cerr << "probe: cannot start itself as its own responsible process\n";
      return 2;
    }
    const bool trusted = *answer;
    std::cout << (trusted ? "trusted" : "not trusted") << "\n";
    return trusted ? 0 : 1;
  }
  utsname machine{};
  uname(&machine);
  const std::string system = platform::systemVersion() + " (" + machine.machine + ")";

  std::vector<Row> rows{e2e::tccResponsible(), e2e::trustAdHoc(options->self), e2e::runner(), e2e::machClock()};
  // Read before any fixture runs, so that the fixture is not taken for it.
  if (options->premiere) {
    for (Row& row : e2e::premiereRows()) rows.push_back(row);
  }
  {
    const Fixture normal(*options, "normal");
    rows.push_back(bundleDirect(normal));
    rows.push_back(loneSurrogate(normal));
    rows.push_back(activateBackground(normal));
  }
  rows.push_back(keysBackground(*options));
  rows.push_back(pressDisabled(*options));
  rows.push_back(staleEnabled(*options));
  rows.push_back(pressStale(*options));
  rows.push_back(noWindows(*options));
  rows.push_back(orderedOut(*options));
  rows.push_back(modalPress(*options));
  for (Row& row : timeouts(*options)) rows.push_back(row);
  // Last: where the grant failed, the prompt puts the system's dialog on the
  // screen, in front of everything the rows above activate and type into.
  rows.push_back(e2e::trustPrompt());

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

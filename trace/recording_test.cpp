// The recording's table of calls: each row a run's calls, timed as the
// boundary tells them (some as on a Mac), recorded, written as a trace and
// replayed on the simulated desktop, where every call must answer as it did
// and end when the row says (when it ended in the run, unless the format
// cannot make it last that long), and the trace's header must count the
// calls it could not replay as they were.
#include <gtest/gtest.h>

#include "platform/record.h"
#include "platform/sim/sim.h"
#include "trace/recording.h"
#include "trace/scenario.h"
#include "trace/trace.h"

namespace {

using platform::record::Call;
using platform::record::Kind;

constexpr std::int32_t pid = 4242;

const char* desktop = R"({"apps": [{"bundle": "com.adobe.PremierePro.25", "pid": 4242, "ui": {
  "AXRole": "AXApplication", "AXTitle": "Premiere", "AXChildren": [{"AXRole": "AXButton", "AXTitle": "OK"}]}}]})";

struct Step {
  Kind kind;
  std::int64_t lasts = 0;
  std::string attribute{};  // read: the attribute ("AXChildren": the application's, the button in it)
  std::string value{};      // read: the answer, a text
  int code = 0;           // read: the error instead; perform: the press's answer
  bool onButton = false;  // read, perform; otherwise on the application
  std::uint16_t key = 0;
  bool down = false;
  std::int64_t asked = 0;          // sleep
  std::int64_t replayEnds = -1;    // from the start; -1: when it ended in the run
};

struct Row {
  const char* name = "";
  std::vector<Step> steps{};
  std::uint64_t inexact = 0;
};

Step application() { return {Kind::application}; }
Step timeout(std::int64_t lasts) { return {Kind::timeout, lasts}; }
Step children(std::int64_t lasts, std::int64_t replayEnds = -1) {
  Step s{Kind::read, lasts, "AXChildren"};
  s.replayEnds = replayEnds;
  return s;
}
Step title(std::int64_t lasts, const std::string& value, std::int64_t replayEnds = -1, int code = 0) {
  Step s{Kind::read, lasts, "AXTitle", value, code};
  s.replayEnds = replayEnds;
  return s;
}
Step press(std::int64_t lasts, int code, std::int64_t replayEnds = -1) {
  Step s{Kind::perform, lasts, "AXPress", "", code, true};
  s.replayEnds = replayEnds;
  return s;
}
Step key(std::uint16_t code, bool down) {
  Step s{Kind::key};
  s.key = code;
  s.down = down;
  return s;
}
Step sleep(std::int64_t asked, std::int64_t lasts, std::int64_t replayEnds = -1) {
  Step s{Kind::sleep, lasts};
  s.asked = asked;
  s.replayEnds = replayEnds;
  return s;
}

const Row rows[] = {
    // The application element, its timeout set (50 µs, the latency), its
    // children read, a pause of 100 ms that lasts 102 ms: the format cannot
    // play that, so the read before lasts 2 ms longer, and the clock after
    // the pause, where a wait reads its deadline, is the run's. A press that
    // stalls for the button's 6 s and 5 ms more lasts its timeout and the
    // latency at most, 4.95 ms less: the read before it lasts that longer.
    {"OnAMacClock",
     {application(), timeout(50), children(1'000, 3'050), sleep(100'000, 102'000), title(950, "Premiere", 108'950),
      press(6'005'000, platform::error::cannotComplete), title(1'000, "Premiere")}},
    // What changed between two reads with no time between them came with the
    // key pressed down in between, not with its release.
    {"AChangeComesWithTheKeyDown",
     {application(), timeout(0), title(0, "Premiere"), key(36, true), title(0, "Done"), key(36, false),
      title(0, "Done")}},
    // A press answered at its timeout, -25204, 5 ms after it, where no call
    // before it can last longer instead: it ends 5 ms early. A hang of its
    // application from then on extends the one that the press timed out on,
    // and is no effect of the press.
    {"AHangRightAfterAPressThatTimedOut",
     {application(), children(0), sleep(100'000, 100'000), timeout(0),
      press(6'005'000, platform::error::cannotComplete, 6'100'000), title(1'005'000, "Premiere"), title(0, "Premiere")},
     1},
    // A press refused at once with -25204 (an application that quit) can be
    // replayed only as one answered at its messaging timeout, 6 s: the
    // header counts it, and the read after it, which the replay can no
    // longer end when it did, takes the latency alone and is counted too.
    {"APressAnsweredEarlyWith25204",
     {application(), timeout(50), children(1'000), press(1'000, platform::error::cannotComplete, 6'001'050),
      title(1'000, "Premiere", 6'001'100)},
     2},
    // A read shorter than the latency cannot be replayed as it was: it takes
    // the latency, and the header counts it.
    {"ACallShorterThanTheLatency", {application(), timeout(50), title(20, "Premiere", 100), title(0, "Premiere", 150)},
     2},
};

class Calls : public ::testing::TestWithParam<Row> {};

TEST_P(Calls, ReplayAsTheyWereAnsweredAndWhenTheyEnded) {
  const Row& row = GetParam();
  platform::sim::load(desktop);
  const platform::Element app = platform::createApplication(pid);
  const platform::Read kids = platform::copyAttribute(app, "AXChildren");
  const platform::Element button = std::get<platform::Element>(std::get<platform::Values>(kids.value.data)[0].data);

  trace::Tape tape = trace::tapeFrom(platform::now());
  std::int64_t at = tape.origin;
  std::vector<platform::Read> answers(row.steps.size());
  for (size_t i = 0; i < row.steps.size(); ++i) {
    const Step& s = row.steps[i];
    Call c;
    c.kind = s.kind;
    c.start = at;
    at += s.lasts;
    c.end = at;
    c.element = s.onButton ? &button : &app;
    c.name = &s.attribute;
    c.code = s.code;
    c.pid = pid;
    c.seconds = 3;
    c.key = s.key;
    c.yes = s.down;
    c.asked = s.asked;
    if (s.kind == Kind::read) {
      answers[i] = s.attribute == "AXChildren" ? kids
                   : s.code != 0               ? platform::Read{s.code, {}}
                                               : platform::Read{0, {s.value}};
      c.read = &answers[i];
    }
    trace::record(tape, c);
  }
  const std::string about = trace::about(tape, trace::Start{}, false, 0);
  const std::string text = trace::scenarioText(tape, trace::Trace{{}, {}, false, about});
  const std::string counted = ", " + std::to_string(row.inexact) + " calls replayed approximately";
  EXPECT_EQ(about.ends_with(counted), row.inexact != 0) << about;
  EXPECT_EQ(tape.inexact, row.inexact);

  platform::sim::load(text);
  const std::int64_t origin = platform::now();
  platform::Element replayed, pressed;
  std::int64_t ended = 0;
  for (size_t i = 0; i < row.steps.size(); ++i) {
    const Step& s = row.steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + "\n" + text);
    ended += s.lasts;
    switch (s.kind) {
      case Kind::application:
        replayed = platform::createApplication(pid);
        break;
      case Kind::timeout:
        EXPECT_EQ(platform::setMessagingTimeout(replayed, 3), platform::error::success);
        break;
      case Kind::read: {
        const platform::Read r = platform::copyAttribute(replayed, s.attribute);
        EXPECT_EQ(r.error, s.code);
        if (s.attribute == "AXChildren") {
          const auto* items = std::get_if<platform::Values>(&r.value.data);
          ASSERT_TRUE(items != nullptr && items->size() == 1);
          pressed = std::get<platform::Element>((*items)[0].data);
        } else if (s.code == 0) {
          const auto* value = std::get_if<std::string>(&r.value.data);
          EXPECT_EQ(value != nullptr ? *value : "(no text)", s.value);
        }
        break;
      }
      case Kind::perform:
        EXPECT_EQ(platform::performAction(pressed, s.attribute), s.code);
        break;
      case Kind::key:
        platform::postKey(pid, s.key, s.down, std::nullopt);
        break;
      case Kind::sleep:
        platform::sleep(s.asked);
        break;
      default:
        FAIL() << "no such step";
    }
    EXPECT_EQ(platform::now() - origin, s.replayEnds >= 0 ? s.replayEnds : ended);
  }
}

INSTANTIATE_TEST_SUITE_P(Recording, Calls, ::testing::ValuesIn(rows),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

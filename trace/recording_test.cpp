// Calls timed as on a Mac, told to the recording as the boundary tells them,
// and their trace replayed on the simulated desktop: every call and sleep of
// the replay must end when it ended in the run, also where the format cannot
// make a call or a sleep last that long.
#include <gtest/gtest.h>

#include "platform/record.h"
#include "platform/sim/sim.h"
#include "trace/recording.h"
#include "trace/scenario.h"

namespace {

using platform::record::Call;
using platform::record::Kind;

constexpr std::int32_t pid = 4242;

const char* desktop = R"({"apps": [{"bundle": "com.adobe.PremierePro.25", "pid": 4242, "ui": {
  "AXRole": "AXApplication", "AXTitle": "Premiere", "AXChildren": [{"AXRole": "AXButton", "AXTitle": "OK"}]}}]})";

struct Run {
  trace::Tape& tape;
  std::int64_t at = 0;

  void tell(const Call& c) { trace::record(tape, c); }

  Call next(Kind kind, std::int64_t duration) {
    Call c;
    c.kind = kind;
    c.start = at;
    at += duration;
    c.end = at;
    return c;
  }
};

// The run: the application element, its timeout set (50 µs, the latency),
// its children read, a pause of 100 ms that lasts 102 ms, its title read,
// then a press that stalls for the button's 6 s and 5 ms more, and the
// title again.
std::string traceOfARunOnAMac() {
  platform::sim::load(desktop);
  const platform::Element app = platform::createApplication(pid);
  const platform::Read children = platform::copyAttribute(app, "AXChildren");
  const platform::Element button = std::get<platform::Element>(std::get<platform::Values>(children.value.data)[0].data);
  const platform::Read title = platform::copyAttribute(app, "AXTitle");

  trace::Tape tape = trace::tapeFrom(platform::now());
  Run run{tape, tape.origin};
  Call c = run.next(Kind::application, 0);
  c.element = &app;
  c.pid = pid;
  run.tell(c);
  c = run.next(Kind::timeout, 50);
  c.element = &app;
  c.seconds = 3;
  run.tell(c);
  const std::string childrenName = "AXChildren", titleName = "AXTitle", press = "AXPress";
  c = run.next(Kind::read, 1'000);
  c.element = &app;
  c.name = &childrenName;
  c.read = &children;
  run.tell(c);
  c = run.next(Kind::sleep, 102'000);
  c.asked = 100'000;
  run.tell(c);
  c = run.next(Kind::read, 950);
  c.element = &app;
  c.name = &titleName;
  c.read = &title;
  run.tell(c);
  c = run.next(Kind::perform, 6'005'000);
  c.element = &button;
  c.name = &press;
  c.code = platform::error::cannotComplete;
  run.tell(c);
  c = run.next(Kind::read, 1'000);
  c.element = &app;
  c.name = &titleName;
  c.read = &title;
  run.tell(c);
  return trace::scenarioText(tape, trace::Trace{{}, {}, false, "test"});
}

TEST(Recording, EachCallAndSleepOfTheReplayEndsWhenItDid) {
  const std::string text = traceOfARunOnAMac();
  platform::sim::load(text);
  const std::int64_t origin = platform::now();
  const platform::Element app = platform::createApplication(pid);
  EXPECT_EQ(platform::setMessagingTimeout(app, 3), platform::error::success);
  EXPECT_EQ(platform::now() - origin, 50);
  // The pause after it overslept by 2 ms, which the format cannot play: the
  // read lasts that much longer instead, so that the clock after the pause,
  // where a wait reads its deadline, is the run's.
  const platform::Read children = platform::copyAttribute(app, "AXChildren");
  EXPECT_EQ(platform::now() - origin, 3'050);
  const auto* items = std::get_if<platform::Values>(&children.value.data);
  ASSERT_TRUE(items != nullptr && items->size() == 1) << text;
  const platform::Element button = std::get<platform::Element>((*items)[0].data);
  platform::sleep(100'000);
  EXPECT_EQ(platform::now() - origin, 103'050) << text;
  // A stalled press lasts its timeout and the latency at most, 4.95 ms less
  // than in the run: the read before it lasts that much longer.
  EXPECT_EQ(std::get<std::string>(platform::copyAttribute(app, "AXTitle").value.data), "Premiere");
  EXPECT_EQ(platform::now() - origin, 108'950);
  EXPECT_EQ(platform::performAction(button, "AXPress"), platform::error::cannotComplete);
  EXPECT_EQ(platform::now() - origin, 6'109'000) << text;
  EXPECT_EQ(std::get<std::string>(platform::copyAttribute(app, "AXTitle").value.data), "Premiere");
  EXPECT_EQ(platform::now() - origin, 6'110'000);
}

}  // namespace

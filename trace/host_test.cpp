// What a trace says of the Mac, on the simulated desktop's defaults.
#include "trace/host.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sim/sim.h"

namespace {

const char* desktop = R"({"apps": [{"bundle": "com.apple.finder", "pid": 1}, {"bundle": "com.adobe.PremierePro.25",
  "pid": 4242, "ui": {"AXRole": "AXApplication", "AXTitle": "Premiere"}}]})";

// The recording of a run that asked about both applications and made
// Premiere's application element (root) when found says so.
trace::Tape asked(bool found, bool trusted) {
  platform::sim::load(desktop);
  trace::Tape r;
  r.trusted = trusted;
  for (const platform::Application& a : platform::runningApplications()) {
    const auto bundle = platform::bundleIdentifier(a);
    const bool premiere = found && bundle == "com.adobe.PremierePro.25";
    r.apps.push_back(trace::App{a, bundle, true, platform::processIdentifier(a), premiere ? 0 : -1});
  }
  return r;
}

TEST(Host, SaysPremieresVersionTheTrustAndWhatWasInFront) {
  struct Case {
    bool found, trusted;
    trace::Start start;
    const char* text;
  };
  const Case cases[] = {
      {true, true, trace::atStart(),
       ", Premiere com.adobe.PremierePro.25 of unknown version, trusted, may post events, no known application in "
       "front at the start"},
      {true, false, {"com.apple.Terminal", false},
       ", Premiere com.adobe.PremierePro.25 of unknown version, not trusted, may not post events, "
       "com.apple.Terminal in front at the start"},
      {false, true, {std::nullopt, true},
       ", Premiere not found, trusted, may post events, no known application in front at the start"},
  };
  for (const Case& c : cases) EXPECT_EQ(trace::hostText(asked(c.found, c.trusted), c.start), c.text);
  EXPECT_EQ(platform::bundleVersion(platform::runningApplications().back()), std::nullopt);
}

// Asked as the run begins, before main has read its scenario: a scenario
// that cannot be used must not end the program there. Each in a process of
// its own, where nothing was loaded before.
TEST(HostDeathTest, TheStartIsAskedWithoutLoadingTheScenario) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto startThen = [](bool apps) {
    setenv("CLAPPER_SCENARIO", "/nonexistent/scenario.json", 1);
    const trace::Start start = trace::atStart();
    if (start.front || !start.mayPostEvents) std::exit(2);
    try {
      if (apps) platform::runningApplications();
    } catch (const platform::Unusable&) {
      std::exit(3);
    }
    std::exit(0);
  };
  EXPECT_EXIT(startThen(false), ::testing::ExitedWithCode(0), "");
  // Loading that scenario is what would end it.
  EXPECT_EXIT(startThen(true), ::testing::ExitedWithCode(3), "");
}

}  // namespace

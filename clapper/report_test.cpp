#include "clapper/report.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "clapper/test_state.h"

namespace clapper {
namespace {

TEST(Log, RoundsElapsedTenthsHalfAwayFromZero) {
  testing::premiere(R"({"AXRole": "AXApplication"})");
  for (std::int64_t at : {49'999, 50'000, 250'000, 1'240'000, 1'250'000}) {
    platform::sleep(at - (platform::now() - state.began));
    log("step");
  }
  EXPECT_EQ(state.times, (std::vector<double>{0.0, 0.1, 0.3, 1.2, 1.3}));
  EXPECT_EQ(state.steps.size(), state.times.size());
}

TEST(Log, AClockAtItsEndGivesItsLastTenth) {
  testing::premiere(R"({"AXRole": "AXApplication"})");
  platform::sleep(std::numeric_limits<std::int64_t>::max());
  log("step");
  // 9223372036854775807 microseconds, rounded up to the tenth.
  EXPECT_EQ(state.times, std::vector<double>{92233720368548 / 10.0});
}

TEST(Report, IsOneCompactObjectWithUtf8AsItIs) {
  testing::premiere(R"({"AXRole": "AXApplication"})");
  log("premiere com.adobe.PremierePro.25 pid 7");
  state.dump = {"AXButton AXTitle=\"OK\""};
  const std::string out = report(false, "permission", "Premiere няма разрешение за Достъпност.");
  EXPECT_EQ(out,
            "{\"ok\":false,\"error\":\"permission\",\"message\":\"Premiere няма разрешение за Достъпност.\","
            "\"steps\":[\"premiere com.adobe.PremierePro.25 pid 7\"],\"times\":[0.0],"
            "\"dialog\":[\"AXButton AXTitle=\\\"OK\\\"\"]}");
}

TEST(Report, StaysValidJsonForHostileText) {
  testing::premiere(R"({"AXRole": "AXApplication"})");
  state.steps = {"bad \xff\xfe bytes", "quote \" backslash \\ line\nfeed \x01 tab\t"};
  state.times = {0.0, 0.0};
  const nlohmann::json parsed = nlohmann::json::parse(report(true));
  EXPECT_EQ(parsed["steps"][0], "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
  EXPECT_EQ(parsed["steps"][1], "quote \" backslash \\ line\nfeed \x01 tab\t");
  EXPECT_EQ(parsed["ok"], true);
  EXPECT_EQ(parsed["error"], "");
}

}  // namespace
}  // namespace clapper

// Every scenario of scenarios/, run with the trace and replayed from it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "testing/scenario_files.h"
#include "trace/test_replay.h"

namespace {

std::vector<std::string> scenarioFiles() {
  if (const char* one = std::getenv("SCENARIO_FILE")) return {one};
  return test::scenarioFiles(SCENARIO_DIR);
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, ReplaysFromItsTrace) {
  const nlohmann::json scenario = nlohmann::json::parse(test::readFile(GetParam()).value_or("{}"));
  ASSERT_TRUE(scenario.contains("expect")) << "no expect: nothing to run it with";
  const auto args = scenario["expect"].value("args", std::vector<std::string>{});
  EXPECT_EQ(trace::testing::replayDifference(GetParam(), args), "");
}

#ifdef CLAPPER_MAC_ON_SIM_BINARY
TEST_P(Scenario, ReplaysARunOnAMacClockAlongItsPath) {
  const nlohmann::json scenario = nlohmann::json::parse(test::readFile(GetParam()).value_or("{}"));
  ASSERT_TRUE(scenario.contains("expect")) << "no expect: nothing to run it with";
  const auto args = scenario["expect"].value("args", std::vector<std::string>{});
  EXPECT_EQ(trace::testing::macClockDifference(GetParam(), args), "");
}
#endif

// The user's texts planted wherever a run reads them: a redacted trace holds
// none of them, in any case; "0" is the one value that does not redact.
TEST(Redacted, HoldsNoneOfTheUsersTexts) {
  const std::string scenario = std::string(SCENARIO_DIR) + "/redact-user-texts.json";
  const trace::testing::Folder folder;
  const std::string path = (folder.path / "trace.json").string();
  const std::vector<std::string> args = {"Ceremony Multicam", "--select-all"};
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const char* planted[] = {"wedding", "bride", "groom", "kowalski", "ceremony", "multicam", "reception",
                           "toast",   "interview", "example", "users", "prproj", "takes"};
  for (const char* value : {"1", "0"}) {
    trace::testing::run(CLAPPER_BINARY, args,
                        {{"CLAPPER_SCENARIO", scenario}, {"CLAPPER_TRACE", path}, {"CLAPPER_TRACE_REDACT", value}});
    const std::string text = lower(test::readFile(path).value_or(""));
    ASSERT_FALSE(text.empty());
    for (const char* word : planted)
      EXPECT_EQ(text.find(word) == std::string::npos, std::string(value) == "1") << word << " with " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Scenario, ::testing::ValuesIn(scenarioFiles()), test::scenarioName);

}  // namespace

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/platform.h"
#include "platform/sim/default_scenario.h"
#include "platform/sim/sim.h"
#include "platform/sim/world.h"
#include "testing/read_file.h"

namespace {

using platform::sim::load;
using platform::sim::LoadError;

std::string loadError(const std::string& text) {
  try {
    load(text, "t.json");
  } catch (const LoadError& e) {
    return e.what();
  }
  return "(loaded)";
}

struct Broken {
  std::string text;
  const char* message;  // what the one line starts with
};

TEST(Loader, NamesFilePlaceAndProblem) {
  const Broken cases[] = {
      {"{", "t.json: line 1, column 2: syntax error"},
      {"{\n  \"apps\": [\n    {\"pid\": 1,}\n  ]\n}", "t.json: line 3, column 15: syntax error"},
      {"", "t.json: line 1, column 1: syntax error"},
      {"[]", "t.json: top level: expected an object, got an array"},
      {"{\"latency\":\n 1e400}", "t.json: line 2, column 6: number overflow parsing '1e400'"},
      {R"({"apss": []})", "t.json: apss: unknown key"},
      {R"({"ap\nps": []})", "t.json: ap ps: unknown key"},
      {R"({"latency": "1"})", "t.json: latency: expected a number of seconds, got a string"},
      {R"({"latency": -1})", "t.json: latency: seconds must not be negative"},
      {R"({"trusted": 1})", "t.json: trusted: expected true or false, got an integer"},
      {R"({"expect": []})", "t.json: expect: expected an object, got an array"},
      {R"({"apps": {}})", "t.json: apps: expected an array, got an object"},
      {R"({"apps": [{"bundle": "a"}]})", "t.json: apps[0]: missing key \"pid\""},
      {R"({"apps": [{"pid": 1.5}]})",
       "t.json: apps[0].pid: expected an integer, got a number with a fraction or exponent"},
      {R"({"apps": [{"pid": 4294967296}]})", "t.json: apps[0].pid: integer out of range"},
      {R"({"apps": [{"pid": 1}, {"pid": 1}]})", "t.json: apps[1].pid: pid 1 is already used by apps[0]"},
      {R"({"apps": [{"pid": 1, "bundle": 5}]})", "t.json: apps[0].bundle: expected a string, got an integer"},
      {R"({"apps": [{"pid": 1, "ui": {"ref": "x"}}]})",
       "t.json: apps[0].ui: expected a node, got a ref, error, none or opaque value"},
      {R"({"apps": [{"pid": 1, "ui": {"AXRole": "r", "role": "r"}}]})", "t.json: apps[0].ui.role: unknown key"},
      {R"({"apps": [{"pid": 1, "ui": {"AXTitle": null}}]})", "t.json: apps[0].ui.AXTitle: expected a value, got null"},
      {R"({"apps": [{"pid": 1, "ui": {"AXValue": 18446744073709551615}}]})",
       "t.json: apps[0].ui.AXValue: integer out of range"},
      // One rule for every integer that no 64-bit integer holds, wherever it
      // is, even one beyond a double; a fraction or an exponent makes a
      // floating number.
      {R"({"apps": [{"pid": 1, "ui": {"AXValue": 18446744073709551616}}]})",
       "t.json: apps[0].ui.AXValue: integer beyond 64 bits"},
      {R"({"apps": [{"pid": 1, "ui": {"AXValue": [0, -9223372036854775809]}}]})",
       "t.json: apps[0].ui.AXValue[1]: integer beyond 64 bits"},
      {R"({"apps": [{"pid": 123456789012345678901234567890}]})", "t.json: apps[0].pid: integer beyond 64 bits"},
      {R"({"rules": [{"on": {"at": 1}, "times": 18446744073709551616, "do": []}]})",
       "t.json: rules[0].times: integer beyond 64 bits"},
      {R"({"latency": 100000000000000000000})", "t.json: latency: integer beyond 64 bits"},
      {R"({"expect": {"report": {"times": [)" + std::string(400, '9') + "]}}}",
       "t.json: expect.report.times[0]: integer beyond 64 bits"},
      {"18446744073709551616", "t.json: top level: integer beyond 64 bits"},
      {R"({"latency": 1e20, "apps": [{"pid": 1, "ui": {"AXValue": 18446744073709551616.0}}]})", "(loaded)"},
      {R"({"apps": [{"pid": 1, "ui": {"actions": ["AXPress", 1]}}]})",
       "t.json: apps[0].ui.actions[1]: expected a string, got an integer"},
      {R"({"apps": [{"pid": 1, "ui": {"id": "a", "AXChildren": [{"AXRole": "b"}, {"id": "a"}]}}]})",
       "t.json: apps[0].ui.AXChildren[1].id: id \"a\" is already defined at apps[0].ui.id"},
      {R"({"apps": [{"pid": 1, "ui": {"AXChildren": [{"ref": "nope"}]}}]})",
       "t.json: apps[0].ui.AXChildren[0].ref: no node has id \"nope\""},
      {R"({"apps": [{"pid": 1, "ui": {"AXTitle": {"error": "x"}}}]})",
       "t.json: apps[0].ui.AXTitle.error: expected an integer, got a string"},
      {R"({"apps": [{"pid": 1, "ui": {"AXTitle": {"AXRole": "b", "ref": "a"}}}]})",
       "t.json: apps[0].ui.AXTitle: \"ref\" cannot be combined with other keys"},
      {R"({"apps": [{"pid": 1, "ui": {"AXValue": {"none": false}}}]})",
       "t.json: apps[0].ui.AXValue.none: expected true"},
      {R"({"apps": [{"pid": 1, "ui": {"AXValue": {"opaque": 1}}}]})",
       "t.json: apps[0].ui.AXValue.opaque: expected a string, got an integer"},
      {R"({"rules": [{"on": {"at": 1}}]})", "t.json: rules[0]: missing key \"do\""},
      {R"({"rules": [{"do": []}]})", "t.json: rules[0]: missing key \"on\""},
      {R"({"rules": [{"on": {"press": "x"}, "do": []}]})", "t.json: rules[0].on.press: no node has id \"x\""},
      {R"({"rules": [{"on": {"click": "x"}, "do": []}]})",
       "t.json: rules[0].on: expected a trigger: \"press\", \"key\" or \"at\""},
      {R"({"rules": [{"on": {"at": 1, "pid": 3}, "do": []}]})", "t.json: rules[0].on.pid: unknown key"},
      {R"({"rules": [{"on": {"press": "x", "key": 36}, "do": []}]})",
       "t.json: rules[0].on: \"press\" cannot be combined with \"key\""},
      {R"({"rules": [{"on": {"at": 1}, "do": [{"open": {}, "hang": 1}]}]})",
       "t.json: rules[0].do[0]: \"open\" cannot be combined with \"hang\""},
      {R"({"rules": [{"on": {"key": 70000}, "do": []}]})", "t.json: rules[0].on.key: integer out of range"},
      {R"({"rules": [{"on": {"key": 36, "shift": "yes"}, "do": []}]})",
       "t.json: rules[0].on.shift: expected true or false, got a string"},
      {R"({"rules": [{"on": {"key": 36, "pid": 1.5}, "do": []}]})",
       "t.json: rules[0].on.pid: expected an integer, got a number with a fraction or exponent"},
      {R"({"rules": [{"on": {"at": 1}, "times": -1, "do": []}]})", "t.json: rules[0].times: integer out of range"},
      {R"({"rules": [{"on": {"at": 1}, "after": -0.5, "do": []}]})",
       "t.json: rules[0].after: seconds must not be negative"},
      {R"({"rules": [{"on": {"at": 1}, "iff": [], "do": []}]})", "t.json: rules[0].iff: unknown key"},
      {R"({"rules": [{"on": {"key": 36}, "stall": true, "do": []}]})",
       "t.json: rules[0].stall: \"stall\" is for press triggers only"},
      {R"({"rules": [{"on": {"at": 1}, "stall": false, "do": []}]})",
       "t.json: rules[0].stall: \"stall\" is for press triggers only"},
      {R"({"apps": [{"pid": 1, "ui": {"id": "b"}}], "rules": [{"on": {"press": "b"}, "stall": 1, "do": []}]})",
       "t.json: rules[0].stall: expected true or false, got an integer"},
      {R"({"rules": [{"on": {"at": 1}, "if": [{"id": "x", "attr": "AXRole"}], "do": []}]})",
       "t.json: rules[0].if[0]: missing key \"is\""},
      {R"({"rules": [{"on": {"at": 1}, "do": [{"shut": "x"}]}]})",
       "t.json: rules[0].do[0]: expected an effect: \"open\", \"close\", \"set\", \"fail\" or \"hang\""},
      {R"({"rules": [{"on": {"at": 1}, "do": [{"close": "w", "attr": "AXRole"}]}]})",
       "t.json: rules[0].do[0].attr: unknown key"},
      {R"({"rules": [{"on": {"at": 1}, "do": [{"hang": 1, "app": 9}]}]})",
       "t.json: rules[0].do[0].app: no app has pid 9"},
      {R"({"rules": [{"on": {"at": 1}, "do": [{"open": "w"}]}]})",
       "t.json: rules[0].do[0].open: expected a node (an object), got a string"},
      {R"({"rules": [{"on": {"at": 1}, "do": [{"open": {"ref": "w"}}]}]})",
       "t.json: rules[0].do[0].open.ref: no node has id \"w\""},
      {R"({"apps": [{"pid": 1, "ui": {"id": "w"}}], "rules": [{"on": {"at": 1}, "do": [{"fail": "w", "attr": "AXRole", "code": -25204}]}]})",
       "t.json: rules[0].do[0]: missing key \"for\""},
      {R"({"rules": [{"on": {"at": 1}, "do": [{"set": "w", "attr": "AXRole", "value": {"id": "w"}}]}]})", "(loaded)"},
  };
  for (const Broken& c : cases) {
    const std::string message = loadError(c.text);
    // Only the parser's own words, after "syntax error", are left to it.
    const std::string want = c.message;
    EXPECT_EQ(want.ends_with("syntax error") ? message.substr(0, want.size()) : message, want) << c.text;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Nesting deeper than any desktop is refused at load time instead of
// overflowing the stack or memory, be it values or nodes, at the same place
// whether the nesting stops just past the bound or goes on far beyond it.
TEST(Loader, NestingTooDeepIsAnErrorNotACrash) {
  const auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int depth) {
    return R"({"apps": [{"pid": 1, "ui": {"AXValue": )" + repeated(open, depth) + inner + repeated(close, depth) +
           "}}]}";
  };
  // The path keeps 8 steps at each end.
  const std::string deepValue =
      "t.json: apps[0].ui.AXValue[0][0][0][0] ... (987 steps) ... [0][0][0][0][0][0][0][0]: nested more than 1000 deep";
  const std::string deepNode =
      "t.json: apps[0].ui.AXValue.AXChildren[0].AXChildren[0] ... (987 steps) ... "
      "[0].AXChildren[0].AXChildren[0].AXChildren[0].AXChildren: nested more than 1000 deep";
  const std::string node = R"({"AXChildren": [)";
  const auto inRule = [](int depth) {
    return R"({"apps": [{"pid": 1, "ui": {"id": "w"}}], "rules": [{"on": {"at": 1}, "do": [{"set": "w", "attr": )"
           R"("AXValue", "value": )" +
           repeated("[", depth) + repeated("]", depth) + "}]}]}";
  };
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {nested("[", "1", "]", 100000), deepValue},
      {nested("[", "1", "]", 1000), deepValue},
      {nested("[", "1", "]", 999), "(loaded)"},
      // A plain value just past the bound is not a level of its own; a node
      // is, and so is every array in one.
      {nested("[", R"({"none": true})", "]", 999), "(loaded)"},
      {nested("[", R"({"AXRole": "AXGroup"})", "]", 999), deepValue},
      {nested("[", R"({"actions": []})", "]", 998),
       "t.json: apps[0].ui.AXValue[0][0][0][0] ... (987 steps) ... [0][0][0][0][0][0][0].actions: nested more than "
       "1000 deep"},
      {nested(node, "{}", "]}", 100000), deepNode},
      {nested(node, R"({"AXChildren": []})", "]}", 499), deepNode},
      {nested(node, R"({"id": "deep"})", "]}", 200), "(loaded)"},
      // The rules, their lists and their items are the file's frame, as the
      // apps are: no level of their own.
      {inRule(1000), "(loaded)"},
      {inRule(1001),
       "t.json: rules[0].do[0].value[0][0][0] ... (989 steps) ... [0][0][0][0][0][0][0][0]: nested more than 1000 deep"},
      {R"({"expect": {"a": )" + repeated("[", 100000),
       "t.json: expect.a[0][0][0][0][0][0] ... (985 steps) ... [0][0][0][0][0][0][0][0]: nested more than 1000 deep"},
  };
  for (const auto& c : cases) EXPECT_EQ(loadError(c.text), c.message) << c.text.substr(0, 200);
}

// The last of a repeated key wins, in the place of the first; the values it
// replaces are dropped whole.
TEST(Loader, RepeatedKeyKeepsTheLastValueInTheFirstPlace) {
  load(R"({"apps": [{"pid": 7, "ui": {"AXTitle": {"error": -25204}, "AXRole": "AXApplication",
       "AXChildren": [{"AXRole": "AXButton"}], "AXTitle": "last", "AXChildren": [], "AXHelp": "h"}}]})");
  const platform::Element app = platform::createApplication(7);
  EXPECT_EQ(platform::attributeNames(app).names,
            (std::vector<std::string>{"AXTitle", "AXRole", "AXChildren", "AXHelp"}));
  EXPECT_EQ(std::get<std::string>(platform::copyAttribute(app, "AXTitle").value.data), "last");
  EXPECT_TRUE(std::get<platform::Values>(platform::copyAttribute(app, "AXChildren").value.data).empty());
}

TEST(Loader, UnreadableFileIsNamed) {
  try {
    platform::sim::loadFile("/nonexistent/s.json");
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/s.json: cannot read the file: No such file or directory");
  }
}

std::string fileError(const std::string& path) {
  try {
    platform::sim::loadFile(path);
  } catch (const LoadError& e) {
    return e.what();
  }
  return "(loaded)";
}

// Each refused without reading it through, and without blocking on a FIFO
// that nobody writes to.
TEST(Loader, RefusesWhatCannotBeAScenarioFile) {
  namespace fs = std::filesystem;
  using namespace std::string_literals;
  const fs::path dir = fs::path(::testing::TempDir()) / ("loader-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  const std::string fifo = dir / "fifo", large = dir / "large.json", nul = dir / "nul.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(large) << "{}";
  fs::resize_file(large, platform::maxScenarioBytes + 1);
  std::ofstream(nul, std::ios::binary) << "{\"about\": \"x\"}\n{\0 broken"s;
  const std::string bound = std::to_string(platform::maxScenarioBytes);

  EXPECT_EQ(fileError(fifo), fifo + ": not a regular file");
  EXPECT_EQ(fileError(dir / "folder"), (dir / "folder").string() + ": not a regular file");
  EXPECT_EQ(fileError("/dev/zero"), "/dev/zero: not a regular file");
  EXPECT_EQ(fileError(large), large + ": larger than " + bound + " bytes, the most a scenario may be");
  EXPECT_EQ(fileError(nul), nul + ": line 2, column 2: a NUL byte");
  // The null device is read like an empty file.
  EXPECT_EQ(fileError("/dev/null").rfind("/dev/null: line 1, column 1: syntax error", 0), 0u);
  EXPECT_EQ(fileError("/nonexistent/a\nb.json"),
            "/nonexistent/a b.json: cannot read the file: No such file or directory");
  fs::remove_all(dir);
}

TEST(Loader, FailedLoadKeepsThePreviousDesktop) {
  load(R"({"apps": [{"pid": 7, "ui": {"AXTitle": "kept"}}]})");
  platform::sleep(1'500'000);
  EXPECT_THROW(load(R"({"apps": [{"pid": 7, "ui": {"AXTitle": 1}}], "x": 1})"), LoadError);
  const platform::Read r = platform::copyAttribute(platform::createApplication(7), "AXTitle");
  EXPECT_EQ(std::get<std::string>(r.value.data), "kept");
  EXPECT_EQ(platform::now(), 1'500'000);
}

TEST(Loader, ReloadRestartsClockCountsAndLines) {
  load(R"({"apps": [{"pid": 7}]})");
  const platform::Element old = platform::createApplication(7);
  platform::isTrusted(true);
  platform::copyAttribute(old, "AXRole");
  platform::sleep(2'000'000);
  load(R"({"apps": [{"pid": 7}]})");
  EXPECT_EQ(platform::now(), 0);
  EXPECT_TRUE(platform::sim::actions().empty());
  EXPECT_EQ(platform::sim::counts().reads, 0);
  // A handle of the old desktop never aliases a node of the new one.
  EXPECT_EQ(platform::copyAttribute(old, "AXRole").error, platform::error::invalidElement);
  EXPECT_FALSE(platform::same(old, platform::createApplication(7)));
}

TEST(Loader, ExamplesAndBuiltInDesktopLoad) {
  for (const char* name : {"ok-english-select-all.json", "fail-return-key-error-alert.json"}) {
    EXPECT_NO_THROW(platform::sim::loadFile(std::string(EXAMPLES_DIR) + "/" + name)) << name;
  }
  EXPECT_EQ(platform::sim::defaultScenario(), test::readFile(DEFAULT_SCENARIO).value());
  EXPECT_NO_THROW(load(std::string(platform::sim::defaultScenario()), "default.json"));
}

// First use happens in a fresh process: the death-test child re-executes
// the binary, so nothing is loaded there yet. Its files live in a directory
// of their own, handed to the child through the environment, so that test
// runs side by side do not share them.
class FirstUse : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* dir = std::getenv("SIM_TEST_SCRATCH")) {
      dir_ = dir;
      return;
    }
    std::string pattern = ::testing::TempDir() + "sim_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("SIM_TEST_SCRATCH", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SIM_TEST_SCRATCH");
    unsetenv("CLAPPER_SCENARIO");
    unsetenv("CLAPPER_ACTIONS");
    std::filesystem::remove_all(dir_);
  }
  std::string file(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

TEST_F(FirstUse, LoadsTheBuiltInDesktopWithoutScenario) {
  const auto want = nlohmann::json::parse(test::readFile(DEFAULT_SCENARIO).value())["apps"];
  EXPECT_EXIT(
      {
        unsetenv("CLAPPER_SCENARIO");
        const auto apps = platform::runningApplications();
        bool same = apps.size() == want.size();
        for (size_t i = 0; same && i < apps.size(); ++i) same = platform::processIdentifier(apps[i]) == want[i]["pid"];
        std::exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The first call refuses with the one line that says why; the program
// decides what follows (status 2). In a child: the desktop stays unloaded.
void firstCallRefuses() {
  try {
    platform::now();
  } catch (const platform::Unusable& unusable) {
    std::fprintf(stderr, "%s", unusable.why.c_str());
    std::_Exit(2);
  }
  std::_Exit(0);
}

TEST_F(FirstUse, BadScenarioRefusesTheFirstCallWithOneLine) {
  const std::string path = file("bad-scenario.json");
  std::ofstream(path) << "{\"apps\": [{\"pid\": \"x\"}]}";
  setenv("CLAPPER_SCENARIO", path.c_str(), 1);
  EXPECT_EXIT(firstCallRefuses(), ::testing::ExitedWithCode(2),
              "^" + path + ": apps\\[0\\]\\.pid: expected an integer, got a string$");
}

TEST_F(FirstUse, UnwritableActionsFileRefusesTheFirstCall) {
  setenv("CLAPPER_ACTIONS", "/nonexistent/actions.txt", 1);
  EXPECT_EXIT(firstCallRefuses(), ::testing::ExitedWithCode(2),
              "^/nonexistent/actions.txt: cannot open the actions file: No such file or directory$");
}

TEST_F(FirstUse, ActionsFileGetsEveryLineAndStatsAtExit) {
  const std::string scenario = file("scenario.json");
  const std::string actions = file("actions.txt");
  std::ofstream(scenario)
      << R"({"latency": 0.25, "apps": [{"pid": 9, "ui": {"id": "app", "AXRole": "AXApplication"}}]})";
  std::remove(actions.c_str());
  setenv("CLAPPER_SCENARIO", scenario.c_str(), 1);
  setenv("CLAPPER_ACTIONS", actions.c_str(), 1);
  EXPECT_EXIT(
      {
        const platform::Element app = platform::createApplication(9);
        platform::performAction(app, "AXPress");
        platform::copyAttribute(app, "AXRole");
        platform::postKey(9, 36, true, platform::shiftFlag);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(test::readFile(actions), "press app\nkey 9 36 down shift\nstats reads=1 actions=1 keys=1 elapsed=0.5\n");
}

}  // namespace

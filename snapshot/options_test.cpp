#include "snapshot/options.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/decimal.h"

namespace {

using snapshot::parse;

TEST(Options, DefaultsAndEveryFlag) {
  const auto defaults = parse({}).options;
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->bundle, "com.adobe.PremierePro");
  EXPECT_FALSE(defaults->pid);
  EXPECT_EQ(defaults->bounds.depth, 12);
  EXPECT_EQ(defaults->bounds.elements, 20'000u);
  EXPECT_EQ(defaults->bounds.timeout, 1.0);
  EXPECT_EQ(defaults->bounds.within, 600);
  EXPECT_EQ(defaults->watch, 0);
  EXPECT_FALSE(defaults->redact);

  const auto o = parse({"--bundle", "com.x", "--pid=42", "--depth", "0", "--elements=7", "--timeout", "0.25", "--within",
                        "30", "--watch", "60", "--redact"})
                     .options;
  ASSERT_TRUE(o);
  EXPECT_EQ(o->bundle, "com.x");
  EXPECT_TRUE(o->bundleGiven);
  EXPECT_EQ(o->pid, 42);
  EXPECT_EQ(o->bounds.depth, 0);
  EXPECT_EQ(o->bounds.elements, 7u);
  EXPECT_EQ(o->bounds.timeout, 0.25);
  EXPECT_EQ(o->bounds.within, 30);
  EXPECT_EQ(o->watch, 60);
  EXPECT_TRUE(o->redact);
}

TEST(Options, BadArgumentsNameTheProblem) {
  const std::vector<std::vector<std::string>> bad = {
      {"Sequence 01"},     {"--depth"},        {"--depth", "201"},      {"--depth", "-1"},
      {"--pid", "0"},      {"--pid", "x"},     {"--pid", "3000000000"}, {"--timeout", "0"},
      {"--timeout", "-1"}, {"--watch", "inf"}, {"--watch", "1e3"},      {"--elements", "0"},
      {"--bundle", ""},    {"--redact=yes"},   {"--depth", "3x"},       {"--timeout", "0.0000004"},
      {"--within", "0"},
  };
  for (const auto& args : bad) {
    const auto p = parse(args);
    EXPECT_FALSE(p.options) << args[0];
    EXPECT_NE(p.problem, "") << args[0];
  }
  // Half a microsecond as a float is just below it, and so 0; one is kept.
  EXPECT_FALSE(parse({"--timeout", "0.0000005"}).options);
  EXPECT_TRUE(parse({"--timeout", "0.000001"}).options);
  const auto help = parse({"--help"});
  EXPECT_FALSE(help.options);
  EXPECT_EQ(help.problem, "");
  EXPECT_FALSE(help.version);
}

// Like --help, the version is asked for wherever it stands, and ends the
// parsing there.
TEST(Options, TheVersionIsAskedForAnywhere) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"-V"}, {"--watch", "5", "-V"}}) {
    const auto p = parse(args);
    EXPECT_FALSE(p.options) << args[0];
    EXPECT_EQ(p.problem, "") << args[0];
    EXPECT_TRUE(p.version) << args[0];
  }
  EXPECT_EQ(snapshot::version(), "snapshot " CLAPPER_VERSION "\n");
}

// Each limit that the usage gives is itself taken, and one past it refused.
TEST(Options, EveryLimitIsTakenAndOnePastItRefused) {
  const auto text = [](auto n) {
    if constexpr (std::is_integral_v<decltype(n)>) {
      return std::to_string(n);
    } else {
      return platform::shortestDecimal(n);
    }
  };
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--elements", "1"}, true},
      {{"--elements", text(snapshot::maxElements)}, true},
      {{"--elements", text(snapshot::maxElements + 1)}, false},
      {{"--depth", text(snapshot::maxDepth)}, true},
      {{"--pid", "1"}, true},
      {{"--pid", "2147483647"}, true},
      {{"--timeout", text(snapshot::maxTimeout)}, true},
      {{"--timeout", text(snapshot::maxTimeout + 1)}, false},
      {{"--within", text(snapshot::maxSeconds)}, true},
      {{"--within", text(snapshot::maxSeconds + 1)}, false},
      {{"--watch", "0"}, true},
      {{"--watch", text(snapshot::maxSeconds)}, true},
      {{"--watch", text(snapshot::maxSeconds + 1)}, false},
  };
  for (const auto& [args, taken] : cases) {
    EXPECT_EQ(parse(args).options.has_value(), taken) << args[0] << " " << args[1];
  }
}

}  // namespace

// The program as its caller sees it: one report on standard output, status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "clapper/testing.h"
#include "testing/sanitizers.h"

namespace {

using clapper::testing::Child;
using clapper::testing::runClapper;
using nlohmann::json;

std::string scenarioFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

TEST(Program, AnUntrustedRunReportsPermissionWithEmptyLists) {
  const std::string path = scenarioFile("untrusted.json", R"({"trusted": false})");
  auto outcome = runClapper({{"Sequence 01"}, {{"CLAPPER_SCENARIO", path}}});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "{\"ok\":false,\"error\":\"permission\",\"message\":\"Premiere няма разрешение за Достъпност.\","
            "\"steps\":[],\"times\":[],\"dialog\":[]}\n");
  EXPECT_EQ(outcome.actions, (std::vector<std::string>{"trust prompt", "stats reads=0 actions=0 keys=0 elapsed=0"}));
}

TEST(Program, AClosedStandardOutputStillExitsWithZero) {
  const std::string path = scenarioFile("closed.json", R"({"trusted": false})");
  Child child{{}, {{"CLAPPER_SCENARIO", path}}, true};
  EXPECT_EQ(runClapper(child).status, 0);
}

TEST(Program, ABrokenScenarioStopsBeforeTheRun) {
  const std::string path = scenarioFile("broken.json", R"({"apps": [{"pid": "seven"}]})");
  auto outcome = runClapper({{"Sequence 01"}, {{"CLAPPER_SCENARIO", path}}});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find(path), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
}

// Alone, --help and -h print the usage and touch nothing: no trust check,
// no read, no action. With anything else, the first argument is the
// sequence name, whatever it is.
TEST(Program, HelpAloneTouchesNothing) {
  for (const char* flag : {"--help", "-h"}) {
    auto outcome = runClapper({{flag}, {}});
    EXPECT_EQ(outcome.status, 0) << flag;
    EXPECT_EQ(outcome.out.rfind("usage: clapper SEQUENCE", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.actions, (std::vector<std::string>{})) << flag;
  }
  auto outcome = runClapper({{"--help", "--deselect-only"}, {}});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(json::parse(outcome.out)["steps"][0], "premiere com.adobe.PremierePro.25 pid 1873") << outcome.out;
  EXPECT_EQ(outcome.actions.front(), "trust prompt");
}

// Alone, --version and -V print the version and the commit the build was
// configured from, and touch nothing, as --help; beside any other argument
// it is a sequence name.
TEST(Program, VersionAloneTouchesNothing) {
  for (const char* flag : {"--version", "-V"}) {
    auto outcome = runClapper({{flag}, {}});
    EXPECT_EQ(outcome.status, 0) << flag;
    EXPECT_EQ(outcome.out, "clapper " CLAPPER_VERSION "\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.actions, (std::vector<std::string>{})) << flag;
  }
  EXPECT_TRUE(std::regex_match(CLAPPER_VERSION,
                               std::regex(R"([0-9]+(\.[0-9]+){0,2}\+([0-9a-f]{12}(-dirty)?|unknown))")))
      << CLAPPER_VERSION;
  auto outcome = runClapper({{"-V", "--deselect-only"}, {}});
  EXPECT_EQ(json::parse(outcome.out)["ok"], true) << outcome.out;
  EXPECT_EQ(outcome.actions.front(), "trust prompt");
}

TEST(Program, TheBuiltInDesktopSucceeds) {
  auto outcome = runClapper({{"Sequence 01", "--select-all"}, {}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const json report = json::parse(outcome.out);
  EXPECT_EQ(report["ok"], true) << report.dump();
}

TEST(Program, HostileArgumentsStillGiveOneValidReport) {
  const std::string path = scenarioFile("hostile.json", R"({"apps": [{"bundle": "com.adobe.PremierePro.25",
      "pid": 9, "ui": {"AXRole": "AXApplication"}}]})");
  auto outcome = runClapper(
      {{"bad \xff \" name\nwith a line feed" + std::string(5000, 'x'), "--select-all"}, {{"CLAPPER_SCENARIO", path}}});
  ASSERT_EQ(outcome.status, 0);
  const json report = json::parse(outcome.out);
  EXPECT_EQ(report["error"], "menu");
}

// Without descriptor 1 the actions file, opened first, would take its place
// and receive the report.
TEST(Program, WithoutStandardOutputTheActionsFileGetsNoReport) {
  const std::string path = scenarioFile("no-stdout.json", R"({"trusted": false})");
  Child child;
  child.env = {{"CLAPPER_SCENARIO", path}};
  child.noStdout = true;
  auto outcome = runClapper(child);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.actions, (std::vector<std::string>{"trust prompt", "stats reads=0 actions=0 keys=0 elapsed=0"}));
}

// Each refused with one line on standard error and status 2, without a
// report and without waiting for a writer to the FIFO.
TEST(Program, WhatCannotBeAScenarioStopsWithOneLine) {
  const std::string dir = ::testing::TempDir() + "program-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string fifo = dir + "/fifo", nul = dir + "/nul.json", broken = dir + "/line\nbreak.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(nul, std::ios::binary) << std::string("{}\0{", 4);
  std::ofstream(broken) << "[]";
  const std::pair<std::string, std::string> cases[] = {
      {fifo, fifo + ": not a regular file\n"},
      {"/dev/zero", "/dev/zero: not a regular file\n"},
      {nul, nul + ": line 1, column 3: a NUL byte\n"},
      {broken, dir + "/line break.json: top level: expected an object, got an array\n"},
  };
  for (const auto& [file, message] : cases) {
    auto outcome = runClapper({{"Sequence 01"}, {{"CLAPPER_SCENARIO", file}}});
    EXPECT_EQ(outcome.status, 2) << file;
    EXPECT_EQ(outcome.out, "") << file;
    EXPECT_EQ(outcome.err, message);
  }
  for (const std::string& file : {fifo, nul, broken}) unlink(file.c_str());
  rmdir(dir.c_str());
}

// As a bad scenario file is, and without waiting for a reader.
TEST(Program, AnActionsFifoThatNoOneReadsStopsWithOneLine) {
  const std::string fifo = ::testing::TempDir() + "actions-fifo-" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto outcome = runClapper({{"Sequence 01"}, {{"CLAPPER_ACTIONS", fifo}}});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, fifo + ": cannot open the actions file: a FIFO that no one reads\n");
  unlink(fifo.c_str());
}

// A file within the size bound whose tree outgrows the memory there is: out
// of memory while it is parsed, or with too little left to free it after the
// load error that follows, every limit ends in one line: running out of
// memory (status 3), or the load error (status 2) where memory sufficed.
TEST(Program, RunningOutOfMemoryWhileLoadingStopsWithOneLine) {
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  std::string text = "{\"about\": [0";
  for (int i = 0; i < 14'000'000; ++i) text += ",0";
  text += "]}";
  const std::string path = scenarioFile("out-of-memory-" + std::to_string(getpid()) + ".json", text);
  for (long megabytes : {200, 500}) {
    Child child;
    child.env = {{"CLAPPER_SCENARIO", path}};
    child.memoryLimit = megabytes << 20;
    auto outcome = runClapper(child);
    EXPECT_EQ(outcome.out, "");
    if (outcome.status == 3) {
      EXPECT_EQ(outcome.err, "clapper: out of memory\n");
    } else {
      EXPECT_EQ(outcome.status, 2) << megabytes << " MB";
      EXPECT_EQ(outcome.err.rfind(path + ": ", 0), 0u) << outcome.err;
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }
#ifdef __linux__
    // Where the limit is enforced, the smallest is too little to parse the file.
    if (megabytes == 200) {
      EXPECT_EQ(outcome.status, 3);
    }
#endif
  }
  unlink(path.c_str());
}

}  // namespace

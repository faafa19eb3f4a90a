// The program as a person runs it: exit codes, what goes where, Ctrl-C.
#include "snapshot/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "snapshot/interrupt.h"
#include "snapshot/options.h"
#include "snapshot/test_capture.h"
#include "testing/child.h"
#include "testing/read_file.h"

namespace {

using json = nlohmann::ordered_json;
using snapshot::testing::capture;
using snapshot::testing::loaded;

const std::string desktop = R"({"apps": [
  {"bundle": "com.apple.finder", "pid": 101, "ui": {"AXRole": "AXApplication", "AXTitle": "Finder"}},
  {"pid": 55},
  {"bundle": "com.adobe.PremierePro.24", "pid": 4242, "ui": {"AXRole": "AXApplication", "AXTitle": "Premiere 24"}},
  {"bundle": "com.adobe.PremierePro.25", "pid": 4243, "ui": {"AXRole": "AXApplication", "AXTitle": "Premiere 25"}}]})";

bool oneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

// To the letter: the defaults and limits it names are the ones taken.
const std::string usage = R"(usage: snapshot [--bundle PREFIX] [--pid N] [--depth N] [--elements N] [--timeout SECONDS]
                [--within SECONDS] [--watch SECONDS] [--redact] > capture.json
Writes the application's Accessibility tree as a scenario file to standard output
(its manual: snapshot/README.md, the format: docs/scenario-files.md, in the source tree).
  --bundle PREFIX    the first application whose bundle identifier begins with PREFIX
                     (default com.adobe.PremierePro)
  --pid N            the application with process id N (1 to 2147483647)
  --depth N          levels kept below each window and below the menu bar (default 12, at most 200)
  --elements N       elements kept in all (default 20000, at most 100000000), and as many more for the windows
                     that open while watching
  --timeout SECONDS  messaging timeout of every element read (default 1, from 0.000001 to 3600)
  --within SECONDS   the capture ends by then, whatever the application answers (default 600,
                     at most 604800)
  --watch SECONDS    then record windows that open and close, for that long (at most 604800;
                     Ctrl-C ends it early)
  --redact           every text becomes a placeholder of its shape (letters x, digits 0) but roles,
                     subroles, role descriptions, command keys and the application's name; the words
                     that clapper looks for stay, and different texts stay different
  --help, -h         this text; --version, -V: the version and commit (nothing is captured)
)";

TEST(Program, BadArgumentsGiveUsageAndStatus2) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--depth", "x"}, "bad value for --depth: x"},
      {{"Sequence 01"}, "unknown argument: Sequence 01"},
      {{"--pid"}, "--pid needs a value"},
  };
  for (const auto& [args, problem] : cases) {
    const auto c = capture(desktop, args);
    EXPECT_EQ(c.status, 2) << args[0];
    EXPECT_EQ(c.out, "") << args[0];
    EXPECT_EQ(c.err, "snapshot: " + problem + "\n" + usage);
  }
  const auto help = capture(desktop, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usage);
  EXPECT_EQ(help.err, "");
}

TEST(Program, CapturesTheFirstMatchAndListsTheOthers) {
  const auto c = capture(desktop);
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_TRUE(oneLine(c.err)) << "only the summary: " << c.err;
  const json file = json::parse(c.out);
  EXPECT_EQ(file["apps"], json::parse(R"([{"bundle": "com.apple.finder", "pid": 101}, {"bundle": null, "pid": 55},
      {"bundle": "com.adobe.PremierePro.24", "pid": 4242, "ui": {"id": "e1", "AXRole": "AXApplication",
      "AXTitle": "Premiere 24"}}, {"bundle": "com.adobe.PremierePro.25", "pid": 4243}])"));
  const std::string about = file["about"];
  EXPECT_EQ(about.rfind("snapshot on simulated desktop at ", 0), 0u) << about;
  EXPECT_NE(about.find(": 1 element of com.adobe.PremierePro.24 pid 4242"), std::string::npos) << about;
  EXPECT_FALSE(file.contains("trusted"));
  EXPECT_EQ(platform::sim::actions().front(), "trust prompt");
}

TEST(Program, ShowsProgressWhileItCaptures) {
  std::string kids;
  for (int i = 0; i < 20; ++i) kids += std::string(i ? "," : "") + R"({"AXRole": "AXButton"})";
  const auto c = capture(snapshot::testing::premiere(R"({"AXRole": "AXApplication", "AXChildren": [)" + kids + "]}",
                                                     "[]", R"("latency": 0.1,)"));
  ASSERT_EQ(c.status, 0) << c.err;
  // The app costs 0.5 s (its timeout, names, two reads, actions), each button 0.4 s.
  EXPECT_NE(c.err.find("snapshot: 3 elements read of 21 found, 1.3 s\n"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("snapshot: 21 elements read of 21 found, 8.5 s\n"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("snapshot: 21 elements of com.adobe.PremierePro.25 pid " + std::to_string(snapshot::testing::testPid)),
            std::string::npos)
      << c.err;
  EXPECT_EQ(c.err.find("stdout"), std::string::npos);

  // While watching, one line every 5 s of it.
  const auto watched = capture(snapshot::testing::premiere(R"({"AXRole": "AXApplication"})"), {"--watch", "11"});
  ASSERT_EQ(watched.status, 0) << watched.err;
  const std::string lines = watched.err.substr(watched.err.find('\n') + 1);
  EXPECT_EQ(lines.substr(0, lines.rfind("snapshot: 1 element of")),
            "snapshot: watching, 5 s of 11, 0 opened, 0 closed\n"
            "snapshot: watching, 10 s of 11, 0 opened, 0 closed\n");
}

// What standard error and about say, to the letter: the watch announced,
// then one summary, the same as about's after its date, ending in the time
// taken; times cut to tenths.
TEST(Program, SaysWhatItCapturedInTheseWords) {
  const auto c = capture(snapshot::testing::premiere(
                             R"({"AXRole": "AXApplication", "AXWindows": [{"id": "main", "AXRole": "AXWindow",
                                 "AXChildren": [{"AXRole": "AXButton"}, {"AXRole": "AXGroup", "AXChildren": [
                                   {"AXRole": "AXButton"}, {"AXRole": "AXButton"}]}]}]})",
                             R"([{"on": {"at": 0.25}, "do": [{"open": {"id": "sync", "AXRole": "AXWindow"}},
                                   {"open": {"AXRole": "AXWindow", "AXChildren": [{"AXRole": "AXButton"}]}}]},
                                 {"on": {"at": 1.26}, "do": [{"close": "sync"}, {"close": "main"}]}])"),
                         {"--watch", "2.06", "--depth", "1", "--elements", "50"});
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string record =
      "4 elements of com.adobe.PremierePro.25 pid " + std::to_string(snapshot::testing::testPid) +
      " (depth 1, at most 50, timeout 1 s, within 600 s); cut: 2 elements below depth 1 left out, with all they "
      "hold; watched 2.0 s: 2 opens and 2 closes of windows, 3 elements more; windows met while watching: e5 in "
      "AXWindows, e6 in AXWindows";
  EXPECT_EQ(c.err, "snapshot: 4 elements captured; watching the windows for 2.06 s (Ctrl-C ends it)\n"
                   "snapshot: " + record + "; in 2.0 s\n");
  const std::string about = json::parse(c.out)["about"];
  EXPECT_EQ(about.substr(about.find(": ") + 2), record) << about;
}

TEST(Program, ChoosesByBundleOrPid) {
  struct Case {
    std::vector<std::string> args;
    std::string title;  // "": none
    std::string named;  // as about names it
  };
  const Case cases[] = {
      {{"--bundle", "com.apple"}, "Finder", "com.apple.finder pid 101"},
      {{"--pid", "4243"}, "Premiere 25", "com.adobe.PremierePro.25 pid 4243"},
      {{"--pid", "101", "--bundle", "com.apple.finder"}, "Finder", "com.apple.finder pid 101"},
      {{"--pid", "55"}, "", "(no bundle) pid 55"},
  };
  for (const auto& [args, title, named] : cases) {
    const auto c = capture(desktop, args);
    ASSERT_EQ(c.status, 0) << c.err;
    if (!title.empty()) {
      EXPECT_NE(c.out.find("\"AXTitle\": \"" + title + "\""), std::string::npos) << args[0];
    }
    EXPECT_EQ(loaded(c).nodes.size(), 4u) << "one captured, three listed";
    EXPECT_NE(json::parse(c.out)["about"].get<std::string>().find(": 1 element of " + named + " (depth"),
              std::string::npos)
        << c.out;
  }
}

TEST(Program, NothingToCaptureIsStatus1WithOneClearLine) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bundle", "org.none"}, "no running application whose bundle identifier begins with org.none"},
      {{"--pid", "999"}, "no running application with pid 999"},
      {{"--pid", "101", "--bundle", "com.adobe"},
       "no running application with pid 101 and whose bundle identifier begins with com.adobe"},
  };
  for (const auto& [args, message] : cases) {
    const auto c = capture(desktop, args);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.err, "snapshot: " + message + "\n");
    // The workspace as it was, which is what a replay of it needs.
    EXPECT_EQ(json::parse(c.out)["apps"].size(), 4u);
  }
  std::string untrusted = desktop;
  untrusted.insert(1, R"("trusted": false, )");
  const auto c = capture(untrusted);
  EXPECT_EQ(c.status, 1);
  EXPECT_TRUE(oneLine(c.err)) << c.err;
  EXPECT_NE(c.err.find("not trusted for Accessibility"), std::string::npos);
  const auto copy = loaded(c);
  EXPECT_FALSE(copy.trusted);
  EXPECT_EQ(json::parse(c.out)["apps"][2], json::parse(R"({"bundle": "com.adobe.PremierePro.24", "pid": 4242})"));
  EXPECT_EQ(platform::sim::counts().reads, 0) << "nothing is read without trust";
}

TEST(Program, AFailedWriteIsNoSuccess) {
  for (const auto& [args, line] : {std::pair<std::vector<std::string>, std::string>{{}, "the scenario"}, {{"--help"}, "the usage"}}) {
    platform::sim::load(desktop);
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(snapshot::run(args, out, err), 1);
    EXPECT_EQ(err.str(), "snapshot: cannot write " + line + " to standard output\n");
  }
}

// Standard error that sends the process SIGINT the first time it is written.
struct InterruptingBuffer : std::stringbuf {
  bool raised = false;
  int sync() override {
    if (!raised && !str().empty()) {
      raised = true;
      std::raise(SIGINT);
    }
    return 0;
  }
};

// Ctrl-C in the middle of the capture (at the first progress line): the file
// is whole, with what was read, and says so. In a child process of its own,
// as the flag that SIGINT sets stays set.
TEST(ProgramDeathTest, CtrlCDuringTheCaptureStillGivesAWholeFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string kids;
        for (int i = 0; i < 50; ++i) kids += std::string(i ? "," : "") + R"({"AXRole": "AXButton"})";
        platform::sim::load(snapshot::testing::premiere(R"({"AXRole": "AXApplication", "AXChildren": [)" + kids + "]}",
                                                        "[]", R"("latency": 0.1,)"));
        // As a terminal starts it, whatever this test's own start left ignored.
        std::signal(SIGINT, SIG_DFL);
        snapshot::catchInterrupt();
        InterruptingBuffer buffer;
        std::ostream err(&buffer);
        std::ostringstream out;
        const int status = snapshot::run({"--watch", "10"}, out, err);
        const auto copy = platform::sim::parseScenario(out.str(), "<capture>");
        const std::string about = json::parse(out.str())["about"];
        const bool ok = status == 0 && copy.nodes.size() == 3 && about.find(": 3 elements of") != std::string::npos &&
                        about.find("cut: interrupted, 48 elements found but not read left out") != std::string::npos &&
                        about.find("watched") == std::string::npos;
        std::fprintf(stderr, "%d %zu %s\n", status, copy.nodes.size(), about.c_str());
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Ctrl-C as the watch begins, before its first poll: it reads nothing more
  // than the capture did.
  EXPECT_EXIT(
      {
        const std::string watched =
            snapshot::testing::premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow"}]})");
        std::ostringstream out;
        std::ostringstream err;
        platform::sim::load(watched);
        snapshot::run({}, out, err);
        const std::int64_t captured = platform::sim::counts().reads;
        platform::sim::load(watched);
        std::signal(SIGINT, SIG_DFL);
        snapshot::catchInterrupt();
        InterruptingBuffer buffer;
        std::ostream interrupted(&buffer);
        const int status = snapshot::run({"--watch", "10"}, out, interrupted);
        const std::int64_t reads = platform::sim::counts().reads;
        std::fprintf(stderr, "%d %lld %lld\n", status, static_cast<long long>(reads), static_cast<long long>(captured));
        std::_Exit(status == 0 && reads == captured && buffer.str().find("watched 0.0 s (interrupted)") != std::string::npos
                       ? 0
                       : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The built program, with its standard output and error on pipes.
// actions: the CLAPPER_ACTIONS file, if any; noStdout: descriptor 1 is not
// open at all; ignored: a signal that it starts ignoring, as under nohup.
test::Started start(const std::vector<std::string>& args, const std::string& scenario,
                    const std::string& actions = "", bool noStdout = false, int ignored = 0) {
  test::Spawn spawn{.program = SNAPSHOT_BINARY, .args = args};
  spawn.out = noStdout ? test::Stream::closed : test::Stream::pipe;
  spawn.err = test::Stream::pipe;
  spawn.env = {{"CLAPPER_SCENARIO", scenario}};
  if (actions.empty()) {
    spawn.unset = {"CLAPPER_ACTIONS"};
  } else {
    spawn.env.emplace_back("CLAPPER_ACTIONS", actions);
  }
  if (ignored != 0) spawn.ignored = {ignored};
  return test::start(spawn);
}

using test::readAll;

// Standard error up to and including the first line that holds `what`.
std::string readUntil(int fd, const std::string& what) {
  std::string text;
  char c = 0;
  while (text.find(what) == std::string::npos || text.back() != '\n') {
    const ssize_t n = read(fd, &c, 1);
    if (n == 1) {
      text += c;
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return text;
}

int wait(const test::Started& child) { return test::exitStatus(test::finish(child).status); }

// The process id keeps apart two build trees tested at once.
std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "snapshot-" + std::to_string(getpid()) + "-" + name;
}

std::string scenarioFile(const std::string& name, const std::string& text) {
  const std::string path = tempPath(name);
  std::ofstream(path) << text;
  return path;
}

// The version alone is one line and touches nothing: the desktop is never
// even loaded, so the actions file gets no stats line.
TEST(Program, TheVersionTouchesNothing) {
  const std::string actions = tempPath("version-actions");
  std::remove(actions.c_str());
  const test::Started child = start({"--version"}, scenarioFile("version.json", desktop), actions);
  const std::string out = readAll(child.out);
  EXPECT_EQ(readAll(child.err), "");
  EXPECT_EQ(wait(child), 0);
  EXPECT_EQ(out, snapshot::version());
  EXPECT_EQ(test::readFile(actions).value_or(""), "");
}

TEST(Program, StandardOutputCarriesTheScenarioOnly) {
  const test::Started child = start({}, scenarioFile("program.json", desktop));
  ASSERT_GT(child.pid, 0);
  const std::string err = readAll(child.err);
  const std::string out = readAll(child.out);
  EXPECT_EQ(wait(child), 0) << err;
  EXPECT_NO_THROW(platform::sim::parseScenario(out, "<stdout>"));
  EXPECT_TRUE(oneLine(err)) << err;
}

// Without descriptor 1 the actions file, opened first, would take its place
// and receive the scenario.
TEST(Program, WithoutStandardOutputTheActionsFileGetsNoScenario) {
  const std::string actions = tempPath("no-stdout.actions");
  std::remove(actions.c_str());
  const test::Started child = start({}, scenarioFile("no-stdout.json", desktop), actions, true);
  ASSERT_GT(child.pid, 0);
  const std::string err = readAll(child.err);
  readAll(child.out);
  EXPECT_EQ(wait(child), 0) << err;
  const std::vector<std::string> lines = test::readLines(actions);
  ASSERT_EQ(lines.size(), 3u) << err;
  EXPECT_EQ(lines[0], "trust prompt");
  EXPECT_EQ(lines[1], "timeout 4242 1");
  EXPECT_EQ(lines[2].rfind("stats ", 0), 0u) << lines[2];
}

// Ctrl-C, and a closed Terminal window (SIGHUP) or a shutdown (SIGTERM) alike.
TEST(Program, ASignalEndsTheWatchAndTheFileIsStillWhole) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // A week of virtual time, polled; it can only end by the signal.
    const test::Started child = start({"--watch", "604800"}, scenarioFile("watched.json", desktop));
    ASSERT_GT(child.pid, 0);
    const std::string started = readUntil(child.err, "watching");
    ASSERT_NE(started.find("Ctrl-C ends it"), std::string::npos) << started;
    kill(child.pid, signal);
    const std::string err = readAll(child.err);
    const std::string out = readAll(child.out);
    EXPECT_EQ(wait(child), 0) << err;
    platform::sim::Scenario copy;
    ASSERT_NO_THROW(copy = platform::sim::parseScenario(out, "<stdout>")) << out;
    EXPECT_EQ(copy.apps.size(), 4u);
    EXPECT_NE(json::parse(out)["about"].get<std::string>().find("(interrupted)"), std::string::npos);
    EXPECT_NE(err.find("(interrupted)"), std::string::npos) << err;
  }
}


// Started under nohup, a closed Terminal window does not end the watch.
TEST(Program, ASignalIgnoredAtStartStaysIgnored) {
  const test::Started child = start({"--watch", "604800"}, scenarioFile("nohup.json", desktop), "", false, SIGHUP);
  ASSERT_GT(child.pid, 0);
  readUntil(child.err, "watching");
  kill(child.pid, SIGHUP);
  usleep(300'000);
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "SIGHUP ended it";
  kill(child.pid, SIGTERM);
  const std::string err = readAll(child.err);
  const std::string out = readAll(child.out);
  EXPECT_EQ(wait(child), 0) << err;
  EXPECT_NO_THROW(platform::sim::parseScenario(out, "<stdout>")) << out;
}

// The desktop of a file that takes a while to write: 5,000 buttons.
std::string manyButtons() {
  std::string kids;
  for (int i = 0; i < 5000; ++i) kids += std::string(i ? "," : "") + R"({"AXRole": "AXButton", "AXTitle": "Button"})";
  return snapshot::testing::premiere(R"({"AXRole": "AXApplication", "AXChildren": [)" + kids + "]}");
}

// A signal while the file is being written into a full pipe ends nothing:
// the write goes on, and the file is whole.
TEST(Program, ASignalWhileWritingLosesNothing) {
  const test::Started child = start({}, scenarioFile("written.json", manyButtons()));
  ASSERT_GT(child.pid, 0);
  // The first byte: the capture is over and the file is being written, into
  // a pipe that fills up again at once.
  char first = 0;
  ASSERT_EQ(read(child.out, &first, 1), 1);
  usleep(100'000);
  kill(child.pid, SIGINT);
  usleep(100'000);
  const std::string out = first + readAll(child.out);
  const std::string err = readAll(child.err);
  EXPECT_EQ(wait(child), 0) << err;
  platform::sim::Scenario copy;
  ASSERT_NO_THROW(copy = platform::sim::parseScenario(out, "<stdout>")) << err;
  EXPECT_EQ(copy.nodes.size(), 5001u);
}

// Blocked writing into a pipe that no one reads (after its first byte), it
// waits through the first signal and ends at once, by the signal, on the second.
TEST(Program, ASecondSignalEndsAWriteThatNeverFinishes) {
  for (const auto& [first, second] : {std::pair{SIGTERM, SIGTERM}, std::pair{SIGHUP, SIGINT}}) {
    SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second));
    const test::Started child = start({}, scenarioFile("never-read.json", manyButtons()));
    ASSERT_GT(child.pid, 0);
    char byte = 0;
    ASSERT_EQ(read(child.out, &byte, 1), 1);
    usleep(100'000);
    kill(child.pid, first);
    usleep(200'000);
    int status = 0;
    EXPECT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "the first signal ended it";
    kill(child.pid, second);
    pid_t ended = 0;
    for (int tenth = 0; tenth < 100 && ended == 0; ++tenth) {
      usleep(100'000);
      ended = waitpid(child.pid, &status, WNOHANG);
    }
    if (ended == 0) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      ADD_FAILURE() << "still writing 10 s after the second signal";
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == second) << status;
    }
    close(child.out);
    close(child.err);
  }
}

}  // namespace

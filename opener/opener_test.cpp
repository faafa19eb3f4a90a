// Runs the build of opener that is aimed at the fake engine and fake
// osascript, which these tests put in place and which record what reached them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/read_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path fakes = FAKE_DIR;
const fs::path engine = FAKE_ENGINE;
const fs::path osascript = FAKE_OSASCRIPT;
const fs::path rec = fakes / "rec";
const fs::path workDir = fakes / "work";

const std::string title = "Ориксан за DaVinci";
const std::string notInstalled =
    std::string("Ориксан не е инсталиран изцяло. Инсталирайте го отново от ") + FAKE_SITE + ".";
const std::string typedAhead = "typed ahead\n";

std::optional<std::string> slurp(const fs::path& p) { return test::readFile(p); }

void spit(const fs::path& p, const std::string& text, fs::perms mode) {
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, mode);
}

std::string quoted(const fs::path& p) {
  std::string text(1, '\'');
  text += p.string();
  text += '\'';
  return text;
}

// A program that records which of its three standard streams are the null
// device, its arguments ("$#" first, one per line), its working directory, a
// marker from its environment and its standard input, writes to both outputs
// (noting a stream that fails), then ends with the given shell line.
std::string recorder(const std::string& name, const std::string& ending) {
  const auto at = [&](const char* what) { return quoted(rec / (name + "." + what)); };
  const std::string streams = at("streams");
  // A closed or wrongly opened stream reads as empty and swallows output just
  // as the null device does, so identity and failures are both recorded.
  const std::vector<std::string> lines{
      "#!/bin/sh",
      "for fd in 0 1 2; do",
      "  if [ /dev/fd/$fd -ef /dev/null ]; then is=null; else is=other; fi",
      "  echo \"$fd $is\" >> " + streams,
      "done",
      "printf '%s\\n' \"$#\" \"$@\" > " + at("args"),
      "pwd > " + at("cwd"),
      "printf '%s' \"$OPENER_TEST_MARK\" > " + at("env"),
      "cat > " + at("stdin") + " || echo '0 unreadable' >> " + streams,
      "echo " + name + " out || echo '1 unwritable' >> " + streams,
      "echo " + name + " err >&2 || echo '2 unwritable' >> " + streams,
      ending,
  };
  std::string script;
  for (const auto& line : lines) script += line + "\n";
  return script;
}

std::optional<std::vector<std::string>> argsOf(const std::string& name) {
  auto text = slurp(rec / (name + ".args"));
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::string count, line;
  std::getline(in, count);
  std::vector<std::string> args;
  while (std::getline(in, line)) args.push_back(line);
  EXPECT_EQ(std::to_string(args.size()), count) << "an argument held a line break";
  return args;
}

void freshFakes() {
  fs::remove_all(fakes);
  fs::create_directories(engine.parent_path());
  fs::create_directories(rec);
  fs::create_directories(workDir);
}

void placeEngine(const std::string& ending) {
  spit(engine, recorder("engine", ending), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

void placeOsascript(const std::string& ending) {
  spit(osascript, recorder("osascript", ending), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

struct Outcome {
  int status = -1;  // as waitpid gives it
  std::string out, err;
};

// How opener's parent left it: signals ignored, standard streams closed.
struct Start {
  std::vector<std::string> args;
  std::vector<int> ignored;
  bool streamsClosed = false;
};

// Starts opener with args, the typed-ahead text on its standard input, its
// outputs captured, a marker in its environment and workDir as its directory.
test::Started startOpener(const Start& start = {}) {
  spit(fakes / "input", typedAhead, fs::perms::owner_read | fs::perms::owner_write);
  test::Spawn spawn{.program = OPENER_UNDER_TEST, .args = start.args};
  spawn.env = {{"OPENER_TEST_MARK", "inherited"}};
  spawn.input = (fakes / "input").string();
  spawn.dir = workDir.string();
  spawn.ignored = start.ignored;
  spawn.streamsClosed = start.streamsClosed;
  const test::Started started = test::start(spawn);
  EXPECT_GT(started.pid, 0);
  return started;
}

Start ignoring(int signal) {
  Start start;
  start.ignored = {signal};
  return start;
}

// Every fake ends within ten seconds; an opener that is still running well
// after that is stuck (a broken spawn, a lost child), and the test fails
// then instead of hanging until the suite's timeout.
constexpr int deadlineMs = 30'000;

// Reaps opener, or stops it once the deadline has passed.
Outcome awaitOpener(const test::Started& started) {
  const test::Ended ended = test::finish(started, deadlineMs);
  if (ended.stopped) ADD_FAILURE() << "opener still running after " << deadlineMs / 1000 << " s: stopped";
  return {ended.status, ended.out, ended.err};
}

Outcome runOpener(const std::vector<std::string>& args = {}) {
  Start start;
  start.args = args;
  return awaitOpener(startOpener(start));
}

void expectExit(const Outcome& run, int code) {
  ASSERT_TRUE(WIFEXITED(run.status)) << "raw status " << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), code);
}

const std::vector<std::string> alertArgs{
    "-e", "on run argv", "-e",  "display alert (item 1 of argv) message (item 2 of argv) as critical",
    "-e", "end run",     title, notInstalled,
};

// Each way the engine can be unusable; all end in the same alert.
struct Unusable {
  const char* name;
  void (*place)();
};

const Unusable unusable[] = {
    {"Missing", [] {}},
    {"NotExecutable",
     [] { spit(engine, recorder("engine", "exit 0"), fs::perms::owner_read | fs::perms::owner_write); }},
    {"Directory",
     [] {
       fs::create_directory(engine);
       fs::permissions(engine, fs::perms::all);
     }},
    {"CannotStart", [] { spit(engine, "#!/nonexistent/interpreter\nexit 0\n", fs::perms::owner_all); }},
};

void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }

class UnusableEngine : public testing::TestWithParam<Unusable> {};

TEST_P(UnusableEngine, ShowsTheAlertOnceAndEndsWithOne) {
  freshFakes();
  GetParam().place();
  placeOsascript("exit 7");  // osascript's own status must not leak through

  Outcome run = runOpener();

  expectExit(run, 1);
  EXPECT_FALSE(fs::exists(rec / "engine.args")) << "engine was started";
  // Quotes and a backslash in the site reach osascript as they are.
  EXPECT_EQ(argsOf("osascript"), alertArgs);
  EXPECT_EQ(slurp(rec / "osascript.stdin"), typedAhead) << "osascript's input is opener's own";
  EXPECT_EQ(slurp(rec / "osascript.streams"), "0 other\n1 null\n2 null\n");
  EXPECT_EQ(slurp(rec / "osascript.env"), "inherited");
  EXPECT_EQ(slurp(rec / "osascript.cwd"), fs::canonical(workDir).string() + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Opener, UnusableEngine, testing::ValuesIn(unusable),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Opener, WithoutOsascriptEndsWithOneShowingNothing) {
  freshFakes();
  Outcome run = runOpener();
  expectExit(run, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

struct Ending {
  const char* name;
  const char* line;
  int status;
};

const Ending endings[] = {
    {"Success", "exit 0", 0},
    {"Failure", "exit 3", 3},
    {"Terminated", "kill -TERM $$", SIGTERM},
    {"Killed", "kill -KILL $$", SIGKILL},
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class EngineEnding : public testing::TestWithParam<Ending> {};

TEST_P(EngineEnding, IsPassedOnWithoutAlert) {
  freshFakes();
  placeEngine(GetParam().line);
  placeOsascript("exit 0");

  Outcome run = runOpener();

  expectExit(run, GetParam().status);
  EXPECT_TRUE(fs::exists(rec / "engine.args")) << "engine never ran";
  EXPECT_FALSE(fs::exists(rec / "osascript.args")) << "alert shown";
}

INSTANTIATE_TEST_SUITE_P(Opener, EngineEnding, testing::ValuesIn(endings),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Opener, EngineGetsOnlyItsArgumentAndInheritsEnvironmentAndDirectory) {
  freshFakes();
  placeEngine("exit 0");

  Outcome run = runOpener({"--select-all", "--open-davinci", "extra word"});

  expectExit(run, 0);
  EXPECT_EQ(argsOf("engine"), std::vector<std::string>{"--open-davinci"});
  EXPECT_EQ(slurp(rec / "engine.env"), "inherited");
  EXPECT_EQ(slurp(rec / "engine.cwd"), fs::canonical(workDir).string() + "\n");
}

TEST(Opener, EngineStreamsAreOnTheNullDevice) {
  freshFakes();
  placeEngine("exit 0");

  Outcome run = runOpener();

  expectExit(run, 0);
  EXPECT_EQ(slurp(rec / "engine.stdin"), "") << "engine read opener's input";
  EXPECT_EQ(slurp(rec / "engine.streams"), "0 null\n1 null\n2 null\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// The ending of a fake that waits up to ten seconds, notes each of the
// three signals it receives and ends with 40, 41 or 42 for TERM, INT or HUP.
// A signal it started with ignored cannot be trapped, so it passes unnoticed.
std::string signalNoter(const std::string& name) {
  const std::string noted = quoted(rec / (name + ".signals"));
  const std::string pid = quoted(rec / (name + ".pid"));
  std::string script;
  for (auto [sig, code] : {std::pair{"TERM", 40}, std::pair{"INT", 41}, std::pair{"HUP", 42}}) {
    script += std::string("trap 'echo ") + sig + " >> " + noted + "; kill $sleeper; exit " + std::to_string(code) +
              "' " + sig + "\n";
  }
  script += "sleep 10 & sleeper=$!\n";
  // Written last and whole, so that the test signals only once the traps are set.
  script += "echo $$ > " + pid + ".new && mv " + pid + ".new " + pid + "\n";
  script += "wait $sleeper\necho none >> " + noted + "\nexit 0";
  return script;
}

// The pid that the fake wrote once ready, or 0 after ten seconds without it
// or as soon as opener ended without it; opener is then reaped or stopped,
// so that no test leaves it running.
pid_t readyPid(const std::string& name, pid_t opener) {
  for (int i = 0; i < 1000; ++i) {
    if (auto text = slurp(rec / (name + ".pid")); text && !text->empty()) return std::stoi(*text);
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(opener), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == opener) break;
    usleep(10000);
  }
  kill(opener, SIGKILL);
  waitpid(opener, nullptr, 0);
  return 0;
}

struct Relayed {
  const char* name;
  int signal;
  int status;  // what the fake engine ends with on that signal
};

const Relayed relayedSignals[] = {{"TERM", SIGTERM, 40}, {"INT", SIGINT, 41}, {"HUP", SIGHUP, 42}};

void PrintTo(const Relayed& r, std::ostream* os) { *os << r.name; }

class SignalToOpener : public testing::TestWithParam<Relayed> {};

TEST_P(SignalToOpener, GoesOnToTheEngineWhoseStatusOpenerEndsWith) {
  freshFakes();
  placeEngine(signalNoter("engine"));

  const test::Started child = startOpener();
  ASSERT_NE(readyPid("engine", child.pid), 0) << "engine never got ready";
  kill(child.pid, GetParam().signal);
  Outcome run = awaitOpener(child);

  expectExit(run, GetParam().status);
  EXPECT_EQ(slurp(rec / "engine.signals"), std::string(GetParam().name) + "\n");
}

TEST_P(SignalToOpener, GoesOnToOsascriptWhileTheAlertShows) {
  freshFakes();
  placeOsascript(signalNoter("osascript"));

  const test::Started child = startOpener();
  ASSERT_NE(readyPid("osascript", child.pid), 0) << "osascript never got ready";
  kill(child.pid, GetParam().signal);
  Outcome run = awaitOpener(child);

  expectExit(run, 1);
  EXPECT_EQ(slurp(rec / "osascript.signals"), std::string(GetParam().name) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Opener, SignalToOpener, testing::ValuesIn(relayedSignals),
                         [](const auto& p) { return std::string(p.param.name); });

// As under nohup: the hangup that opener ignores is neither relayed nor
// restored for the engine, which ignores it too.
TEST(Opener, ASignalIgnoredAtStartStaysIgnoredForBoth) {
  freshFakes();
  placeEngine(signalNoter("engine"));

  const test::Started child = startOpener(ignoring(SIGHUP));
  pid_t enginePid = readyPid("engine", child.pid);
  ASSERT_NE(enginePid, 0) << "engine never got ready";
  kill(child.pid, SIGHUP);
  kill(enginePid, SIGHUP);
  kill(child.pid, SIGTERM);
  Outcome run = awaitOpener(child);

  expectExit(run, 40);
  EXPECT_EQ(slurp(rec / "engine.signals"), "TERM\n");
}

// With SIGCHLD ignored the system would reap the engine and the wait fail.
TEST(Opener, AnInheritedIgnoredChildSignalDoesNotLoseTheStatus) {
  freshFakes();
  placeEngine("exit 3");

  Outcome run = awaitOpener(startOpener(ignoring(SIGCHLD)));

  expectExit(run, 3);
}

TEST(Opener, ClosedStandardStreamsAreReopenedOnTheNullDevice) {
  freshFakes();
  placeOsascript("exit 0");

  Start start;
  start.streamsClosed = true;
  Outcome run = awaitOpener(startOpener(start));

  expectExit(run, 1);
  EXPECT_EQ(slurp(rec / "osascript.streams"), "0 null\n1 null\n2 null\n");
}

}  // namespace

// The actions file: set per run by a test, and opened without waiting for a reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "testing/read_file.h"

namespace {

using platform::sim::LoadError;
using platform::sim::setActionsFile;

// One press on a desktop of its own.
void pressOnce() {
  platform::sim::load(R"({"apps": [{"pid": 9, "ui": {"id": "app", "AXRole": "AXApplication"}}]})");
  platform::performAction(platform::createApplication(9), "AXPress");
}

// What a descriptor opened without blocking holds, carriage returns left out.
std::string drain(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  std::erase(text, '\r');
  return text;
}

class ActionsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "actions.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    setActionsFile("");
    std::filesystem::remove_all(dir_);
  }
  std::string file(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

TEST_F(ActionsFile, EachRunGetsItsOwnLinesAndStats) {
  const std::string first = file("first"), second = file("second");
  setActionsFile(first);
  pressOnce();
  setActionsFile(second);
  pressOnce();
  pressOnce();
  setActionsFile("");
  pressOnce();
  EXPECT_EQ(test::readFile(first), "press app\nstats reads=0 actions=1 keys=0 elapsed=0\n");
  EXPECT_EQ(test::readFile(second), "press app\npress app\nstats reads=0 actions=1 keys=0 elapsed=0\n");
}

TEST_F(ActionsFile, OneThatCannotBeOpenedKeepsTheFileInUse) {
  const std::string kept = file("kept");
  setActionsFile(kept);
  EXPECT_THROW(setActionsFile(file("no/such/folder")), LoadError);
  pressOnce();
  setActionsFile("");
  EXPECT_EQ(test::readFile(kept), "press app\nstats reads=0 actions=1 keys=0 elapsed=0\n");
}

// A FIFO or a pipe that someone reads, and a terminal, get the lines as they
// happen; a FIFO that no one reads is refused at once, not waited for.
TEST_F(ActionsFile, IsOpenedWithoutWaitingForAReader) {
  const std::string fifo = file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  try {
    setActionsFile(fifo);
    ADD_FAILURE() << "a FIFO that no one reads was taken";
  } catch (const LoadError& e) {
    EXPECT_STREQ(e.what(), (fifo + ": cannot open the actions file: a FIFO that no one reads").c_str());
  }

  const int fifoReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifoReader, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  ASSERT_EQ(fcntl(terminal, F_SETFL, O_NONBLOCK), 0);
  const struct {
    std::string name;
    std::string path;
    int reader;
  } cases[] = {
      {"a FIFO being read", fifo, fifoReader},
      // As CLAPPER_ACTIONS=/dev/stderr is with standard error piped.
      {"a pipe being read", "/dev/fd/" + std::to_string(pipeFds[1]), pipeFds[0]},
      {"a terminal", ptsname(terminal), terminal},
  };
  for (const auto& c : cases) {
    setActionsFile(c.path);
    pressOnce();
    setActionsFile("");
    EXPECT_EQ(drain(c.reader), "press app\nstats reads=0 actions=1 keys=0 elapsed=0\n") << c.name;
  }
  for (int fd : {fifoReader, pipeFds[0], pipeFds[1], terminal}) close(fd);
}

}  // namespace

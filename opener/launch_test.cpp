#include "launch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>

#if defined(__linux__)
#include <dlfcn.h>

namespace {

// While set, each look at a program that has not ended (waitpid with
// WNOHANG) is counted, with whether SIGCHLD was held at that moment; with
// endBetween the program is then killed, and has ended before the look
// returns, as one that ends between a look and the wait.
std::atomic<bool> watching{false};
std::atomic<bool> endBetween{false};
std::atomic<int> looks{0};
std::atomic<int> unheld{0};

}  // namespace

// This program's waitpid, and so the one that waitExit calls.
extern "C" pid_t waitpid(pid_t pid, int* status, int options) {
  using Real = pid_t (*)(pid_t, int*, int);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "waitpid"));
  if (!watching || (options & WNOHANG) == 0) return real(pid, status, options);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  ++looks;
  if (sigismember(&mask, SIGCHLD) != 1) ++unheld;
  const pid_t r = real(pid, status, options);
  if (r == 0 && endBetween.exchange(false)) {
    kill(pid, SIGKILL);
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  }
  return r;
}
#endif

namespace {

volatile sig_atomic_t caught = 0;

void onSignal(int) { caught = caught + 1; }

// Without SA_RESTART each caught signal breaks the wait off with EINTR.
TEST(Launch, WaitOutlastsCaughtSignals) {
  struct sigaction sa {
  }, old{};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  caught = 0;

  auto pid = opener::spawn("/bin/sh", {"-c", "for i in 1 2 3 4 5; do kill -USR1 $PPID; sleep 0.1; done; exit 5"},
                           opener::Input::null);
  ASSERT_TRUE(pid.has_value());
  auto status = opener::waitExit(*pid);

  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(status, 5);
  EXPECT_GT(caught, 0);
}

// SIGCHLD is held at every look at the program and let in only while
// waiting: one that ends between a look and the wait still ends the wait.
TEST(Launch, WaitHoldsSIGCHLDBetweenItsLooks) {
#if !defined(__linux__)
  GTEST_SKIP() << "the looks are counted through this program's own waitpid, which only Linux lets it replace";
#else
  auto pid = opener::spawn("/bin/sh", {"-c", "sleep 0.2; exit 3"}, opener::Input::null);
  ASSERT_TRUE(pid.has_value());
  looks = 0;
  unheld = 0;
  watching = true;
  const auto status = opener::waitExit(*pid);
  watching = false;
  EXPECT_EQ(status, 3);
  EXPECT_GT(looks, 0);
  EXPECT_EQ(unheld, 0);
  // A wake-up lost would be a wait that never ends: here, one that the alarm ends.
  EXPECT_EXIT(
      {
        alarm(5);
        auto started = opener::spawn("/bin/sh", {"-c", "sleep 60"}, opener::Input::null);
        endBetween = true;
        watching = true;
        const auto killed = opener::waitExit(started.value_or(0));
        std::_Exit(killed == SIGKILL ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// A directory is searchable, so the execute check alone would let it pass.
TEST(Launch, OnlyAnExecutableRegularFileCountsAsAProgram) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("opener-check-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  fs::permissions(dir / "folder", fs::perms::all);
  for (const char* name : {"runnable", "plain"}) std::ofstream(dir / name) << "#!/bin/sh\n";
  fs::permissions(dir / "runnable", fs::perms::owner_all);
  fs::permissions(dir / "plain", fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_TRUE(opener::isExecutableFile(dir / "runnable"));
  EXPECT_FALSE(opener::isExecutableFile(dir / "plain"));
  EXPECT_FALSE(opener::isExecutableFile(dir / "folder"));
  EXPECT_FALSE(opener::isExecutableFile(dir / "missing"));
  fs::remove_all(dir);
}

}  // namespace

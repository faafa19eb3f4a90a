#include "e2e/desktop.h"

#include <ApplicationServices/ApplicationServices.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "clapper/premiere.h"
#include "platform/platform.h"

extern char** environ;

namespace e2e {

std::vector<std::string> lines(const std::string& path) {
  std::vector<std::string> found;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

std::string joined(const std::vector<std::string>& list) {
  std::string text;
  for (const auto& item : list) text += "  " + item + "\n";
  return text;
}

namespace {

std::vector<char*> argv(std::vector<std::string>& args) {
  std::vector<char*> pointers;
  for (auto& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// The workspace's list changes only while the main run loop runs, so it
// runs a little before each look.
std::vector<pid_t> premieres() {
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
  std::vector<pid_t> pids;
  for (const auto& app : platform::runningApplications()) {
    if (platform::bundleIdentifier(app).value_or("").rfind(clapper::premierePrefix, 0) == 0) {
      pids.push_back(platform::processIdentifier(app));
    }
  }
  return pids;
}

bool listed(pid_t pid, bool wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    const auto pids = premieres();
    if ((std::find(pids.begin(), pids.end(), pid) != pids.end()) == wanted) return true;
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

Premiere::Premiere(const std::string& fixture, const std::string& mode, const std::string& log) {
  std::vector<std::string> args{fixture, "--mode", mode, "--log", log};
  auto pointers = argv(args);
  if (posix_spawn(&pid_, fixture.c_str(), nullptr, nullptr, pointers.data(), environ) != 0) pid_ = -1;
}

Premiere::~Premiere() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  listed(pid_, false);
}

std::string ready(const Premiere& premiere, const std::string& log, const std::string& mode) {
  if (premiere.pid() <= 0) return "the fixture did not start";
  // Any line: a validating menu may write its own before it.
  const std::string wanted = "ready " + mode + " ";
  const auto isReady = [&] {
    const auto all = lines(log);
    return std::any_of(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(wanted, 0) == 0; });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!isReady() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!isReady()) return "the fixture did not get ready:\n" + joined(lines(log));
  if (!listed(premiere.pid(), true)) {
    return std::string("the workspace does not list the fixture under ") + clapper::premierePrefix;
  }
  return "";
}

std::string output(std::vector<std::string> args, std::vector<std::string> env) {
  auto pointers = argv(args);
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  auto environment = argv(env);
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, pointers.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{out[0], POLLIN, 0};
    const int got = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (started == 0) kill(pid, SIGKILL);
      text += "\n(" + args[0] + " killed after two minutes)";
      break;
    }
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (started == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  return text;
}

}  // namespace e2e

#include "clapper/testing.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "testing/read_file.h"

namespace clapper::testing {

ChildResult runClapper(const Child& child) {
  char dir[] = "/tmp/clapper-test-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string base = dir;
  const std::string out = base + "/out", err = base + "/err", actions = base + "/actions", live = base + "/live";

  int pipeFds[2] = {-1, -1};
  if (child.closedStdout) {
    if (pipe(pipeFds) != 0) return {};
    // No reader from the start: every write of the child fails with EPIPE.
    close(pipeFds[0]);
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (child.closedStdout) {
      dup2(pipeFds[1], STDOUT_FILENO);
    } else if (child.noStdout) {
      close(STDOUT_FILENO);
    } else {
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, STDOUT_FILENO);
    }
    int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    if (fd != STDERR_FILENO) close(fd);
    if (child.memoryLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(child.memoryLimit), static_cast<rlim_t>(child.memoryLimit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    setenv("CLAPPER_ACTIONS", actions.c_str(), 1);
    setenv("CLAPPER_LIVE_OBJECTS", live.c_str(), 1);
    unsetenv("CLAPPER_SCENARIO");
    for (const auto& [name, value] : child.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(child.program));
    for (const std::string& a : child.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(child.program, argv.data());
    _exit(127);
  }
  if (child.closedStdout) {
    close(pipeFds[1]);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {};
  }
  ChildResult outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = test::readFile(out).value_or("");
  outcome.err = test::readFile(err).value_or("");
  outcome.actions = test::readLines(actions);
  if (const auto count = test::readFile(live)) outcome.liveObjects = std::atol(count->c_str());
  for (const std::string& f : {out, err, actions, live}) unlink(f.c_str());
  rmdir(dir);
  return outcome;
}

std::string macDifference(const ChildResult& mac, const ChildResult& sim) {
  const auto lines = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& line : list) text += "\n  " + line;
    return text;
  };
  std::ostringstream difference;
  if (mac.status != sim.status) difference << "status " << mac.status << " instead of " << sim.status << "\n";
  if (mac.out != sim.out) difference << "output\n  " << mac.out << "instead of\n  " << sim.out;
  if (mac.err != sim.err) difference << "standard error\n  " << mac.err << "instead of\n  " << sim.err;
  if (mac.actions != sim.actions) difference << "actions" << lines(mac.actions) << "\ninstead of" << lines(sim.actions) << "\n";
  if (mac.liveObjects != 0)
    difference << "Core Foundation objects alive at the end: " << mac.liveObjects << " (-1: none written)\n";
  return difference.str();
}

}  // namespace clapper::testing

// Test equipment: a program of the build run as a child process, the one
// way the tests of every folder start one.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "testing/read_file.h"

namespace test {

// Where a standard stream of the child goes.
enum class Stream {
  file,    // a file of the run, read when it ends
  pipe,    // a pipe that the test reads as the child writes
  unread,  // a pipe whose reader is closed from the start: every write fails with EPIPE
  closed,  // the descriptor is not open at all
};

struct Spawn {
  std::string program{};
  std::vector<std::string> args{};
  std::vector<std::pair<std::string, std::string>> env{};  // set, after unset is applied
  std::vector<std::string> unset{};
  Stream out = Stream::file;
  Stream err = Stream::file;
  std::string input{};  // a file as standard input; empty: the test's own
  std::string dir{};    // the working directory; empty: the test's own
  long memoryLimit = 0;  // bytes of address space, where the system enforces it; 0: no limit
  // Signals that it starts ignoring, as a parent such as nohup leaves them;
  // SIGINT, SIGTERM and SIGHUP are otherwise as a terminal gives them,
  // whatever the tests were started with.
  std::vector<int> ignored{};
  bool streamsClosed = false;  // descriptors 0, 1 and 2 all closed, as a parent that kept none
};

struct Started {
  pid_t pid = -1;
  int out = -1;  // the read ends of Stream::pipe
  int err = -1;
  std::string files;  // the folder of the Stream::file outputs
};

struct Ended {
  int status = -1;  // as waitpid gives it
  std::string out;  // of Stream::file only
  std::string err;
  bool stopped = false;  // still running at the deadline, and killed
};

inline Started start(const Spawn& spawn) {
  Started s;
  if (spawn.out == Stream::file || spawn.err == Stream::file) {
    char dir[] = "/tmp/child-test-XXXXXX";
    if (mkdtemp(dir) == nullptr) return s;
    s.files = dir;
  }
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (spawn.out == Stream::pipe || spawn.out == Stream::unread) {
    if (pipe(out) != 0) return s;
  }
  if (spawn.err == Stream::pipe && pipe(err) != 0) return s;
  if (spawn.out == Stream::unread) {
    close(out[0]);
    out[0] = -1;
  }
  const std::string outFile = s.files + "/out", errFile = s.files + "/err";
  s.pid = fork();
  if (s.pid == 0) {
    const auto connect = [](Stream how, int fds[2], const std::string& file, int to) {
      if (how == Stream::closed) {
        close(to);
      } else if (how == Stream::file) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, to) < 0) _exit(127);
        if (fd != to) close(fd);
      } else if (dup2(fds[1], to) < 0) {
        _exit(127);
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0 && fds[i] != to) close(fds[i]);
      }
    };
    connect(spawn.out, out, outFile, STDOUT_FILENO);
    connect(spawn.err, err, errFile, STDERR_FILENO);
    if (!spawn.input.empty()) {
      const int in = open(spawn.input.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(127);
      if (in != STDIN_FILENO) close(in);
    }
    if (!spawn.dir.empty() && chdir(spawn.dir.c_str()) != 0) _exit(127);
    if (spawn.memoryLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(spawn.memoryLimit), static_cast<rlim_t>(spawn.memoryLimit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    for (const int signal : spawn.ignored) std::signal(signal, SIG_IGN);
    for (const std::string& name : spawn.unset) unsetenv(name.c_str());
    for (const auto& [name, value] : spawn.env) setenv(name.c_str(), value.c_str(), 1);
    if (spawn.streamsClosed) {
      for (int fd = 0; fd <= 2; ++fd) close(fd);
    }
    std::vector<char*> argv{const_cast<char*>(spawn.program.c_str())};
    for (const std::string& a : spawn.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(spawn.program.c_str(), argv.data());
    _exit(127);
  }
  if (out[1] >= 0) close(out[1]);
  if (err[1] >= 0) close(err[1]);
  s.out = spawn.out == Stream::pipe ? out[0] : -1;
  s.err = spawn.err == Stream::pipe ? err[0] : -1;
  return s;
}

// All that is left to read of a pipe, which is then closed.
inline std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  return text;
}

// The files of an ended child, read and removed.
inline Ended collect(const Started& s, Ended e) {
  if (!s.files.empty()) {
    e.out = readFile(s.files + "/out").value_or("");
    e.err = readFile(s.files + "/err").value_or("");
    unlink((s.files + "/out").c_str());
    unlink((s.files + "/err").c_str());
    rmdir(s.files.c_str());
  }
  return e;
}

// Waits for the child and collects its files; the pipes are the caller's.
// With a deadline, a child still running after that many milliseconds is
// killed, so that a stuck one fails its test instead of hanging the suite.
inline Ended finish(const Started& s, int deadlineMs = 0) {
  Ended e;
  if (s.pid > 0 && deadlineMs > 0) {
    pid_t done = 0;
    for (int waited = 0; (done = waitpid(s.pid, &e.status, WNOHANG)) == 0 && waited < deadlineMs; waited += 10) {
      usleep(10'000);
    }
    if (done == 0) {
      e.stopped = true;
      kill(s.pid, SIGKILL);
    }
    if (done != 0) return collect(s, e);
  }
  if (s.pid > 0) {
    while (waitpid(s.pid, &e.status, 0) < 0) {
      if (errno != EINTR) break;
    }
  }
  return collect(s, e);
}

// The exit status, or -1 when it did not exit normally.
inline int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// A run to its end, its pipes (if any) read and closed.
inline Ended run(const Spawn& spawn) {
  const Started s = start(spawn);
  for (const int fd : {s.out, s.err}) {
    if (fd >= 0) close(fd);
  }
  return finish(s);
}

}  // namespace test

#include "launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

extern char** environ;

namespace opener {

namespace {

const int relayed[] = {SIGTERM, SIGINT, SIGHUP};

// The program that relayed signals go to; 0 while none runs.
std::atomic<pid_t> target{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read inside a signal handler");

void relay(int signal) {
  const int saved = errno;
  const pid_t pid = target.load();
  if (pid > 0) kill(pid, signal);
  errno = saved;
}

// SIGCHLD only has to end the wait in sigsuspend.
void wake(int) {}

struct FileActions {
  posix_spawn_file_actions_t actions;
  bool ready = posix_spawn_file_actions_init(&actions) == 0;
  FileActions() = default;
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (ready) posix_spawn_file_actions_destroy(&actions);
  }
};

struct SpawnAttr {
  posix_spawnattr_t attr;
  bool ready = posix_spawnattr_init(&attr) == 0;
  SpawnAttr() = default;
  SpawnAttr(const SpawnAttr&) = delete;
  SpawnAttr& operator=(const SpawnAttr&) = delete;
  ~SpawnAttr() {
    if (ready) posix_spawnattr_destroy(&attr);
  }
};

// Holds the relayed signals (and another one) back while it lives; what
// arrived meanwhile comes once it goes.
struct HeldSignals {
  sigset_t held;
  sigset_t before;
  explicit HeldSignals(int also = 0) {
    sigemptyset(&held);
    for (int s : relayed) sigaddset(&held, s);
    if (also != 0) sigaddset(&held, also);
    sigprocmask(SIG_BLOCK, &held, &before);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &before, nullptr); }
};

bool toNull(FileActions& fa, int fd, int flags) {
  return posix_spawn_file_actions_addopen(&fa.actions, fd, "/dev/null", flags, 0) == 0;
}

}  // namespace

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  // A directory passes the execute check, yet is no program.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<pid_t> spawn(const std::string& path, const std::vector<std::string>& args, Input input) {
  FileActions fa;
  if (!fa.ready) return std::nullopt;
  if (input == Input::null && !toNull(fa, STDIN_FILENO, O_RDONLY)) return std::nullopt;
  if (!toNull(fa, STDOUT_FILENO, O_WRONLY) || !toNull(fa, STDERR_FILENO, O_WRONLY)) return std::nullopt;

  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back(path);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Held from before the handlers go in until the program's pid is known.
  HeldSignals hold;
  // A signal ignored when this process started stays ignored, here and in
  // the program, as exec would leave it; the others are relayed.
  struct sigaction earlier[std::size(relayed)] = {};
  sigset_t reset;
  sigemptyset(&reset);
  for (size_t i = 0; i < std::size(relayed); ++i) {
    sigaction(relayed[i], nullptr, &earlier[i]);
    if (earlier[i].sa_handler != SIG_IGN) sigaddset(&reset, relayed[i]);
  }
  // The program starts with default handlers and the mask this process had.
  SpawnAttr sa;
  if (!sa.ready || posix_spawnattr_setsigdefault(&sa.attr, &reset) != 0 ||
      posix_spawnattr_setsigmask(&sa.attr, &hold.before) != 0 ||
      posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) != 0) {
    return std::nullopt;
  }

  struct sigaction relaying {};
  relaying.sa_handler = relay;
  sigemptyset(&relaying.sa_mask);
  relaying.sa_flags = SA_RESTART;
  for (int s : relayed) {
    if (sigismember(&reset, s)) sigaction(s, &relaying, nullptr);
  }
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), &fa.actions, &sa.attr, argv.data(), environ) != 0) {
    // Nothing runs to relay to: the signals act on this process as before.
    for (size_t i = 0; i < std::size(relayed); ++i) sigaction(relayed[i], &earlier[i], nullptr);
    return std::nullopt;
  }
  target.store(pid);
  return pid;
}

std::optional<int> waitExit(pid_t pid) {
  // Relayed signals are let in only inside sigsuspend, between two looks at
  // the program: once it is reaped, none can reach a process that reuses its pid.
  HeldSignals hold(SIGCHLD);
  struct sigaction waking {
  }, earlier{};
  waking.sa_handler = wake;
  sigemptyset(&waking.sa_mask);
  sigaction(SIGCHLD, &waking, &earlier);
  sigset_t waiting = hold.before;
  sigdelset(&waiting, SIGCHLD);
  int status = 0;
  pid_t r = 0;
  // A signal caught while waiting is not the end of the program.
  while ((r = waitpid(pid, &status, WNOHANG)) == 0 || (r == -1 && errno == EINTR)) {
    if (r == 0) sigsuspend(&waiting);
  }
  // From here on, relayed signals are dropped: the program has ended.
  target.store(0);
  sigaction(SIGCHLD, &earlier, nullptr);
  if (r != pid) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return std::nullopt;
}

}  // namespace opener

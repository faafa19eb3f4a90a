#include "platform/sim/world.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/sim/default_scenario.h"

namespace platform::sim {

namespace {

void writeStats() {
  const World& world = sim::world();
  if (world.log.file) append(world.log.file.get(), statsText(world.log.counts, world.desktop ? world.desktop->now : 0));
}

}  // namespace

World& world() {
  static World one;
  return one;
}

void install(World& world, Scenario scenario) {
  if (!world.actionsFileChosen) {
    const char* path = std::getenv("CLAPPER_ACTIONS");
    useActionsFile(world, path != nullptr ? path : "");
  }
  world.desktop = makeDesktop(std::move(scenario));
  ++world.generation;
  world.log.lines.clear();
  world.log.counts = {};
  world.log.reads.clear();
}

void useActionsFile(World& world, const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file;
  if (!path.empty()) file = openActionsFile(path);
  writeStats();
  world.log.file = std::move(file);
  world.actionsFileChosen = true;
  // The last file in use gets its stats line at exit.
  static const int atExit = std::atexit(writeStats);
  (void)atExit;
}

namespace {

struct Descriptor {
  int fd;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool isNullDevice(const struct stat& st) {
  struct stat null {};
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

}  // namespace

std::string readFile(const std::string& path) {
  const auto unreadable = [&] { return LoadError(path + ": cannot read the file: " + std::strerror(errno)); };
  const auto tooLarge = [&] {
    return LoadError(path + ": larger than " + std::to_string(maxScenarioBytes) + " bytes, the most a scenario may be");
  };
  // Not blocking: a FIFO without a writer is refused below, not waited for.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) throw unreadable();
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) throw unreadable();
  if (!S_ISREG(st.st_mode) && !isNullDevice(st)) throw LoadError(path + ": not a regular file");
  if (st.st_size > static_cast<off_t>(maxScenarioBytes)) throw tooLarge();

  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw unreadable();
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (text.size() + static_cast<size_t>(n) > maxScenarioBytes) throw tooLarge();
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// First use: the scenario of CLAPPER_SCENARIO, or the built-in desktop.
Desktop& loadedDesktop(World& world) {
  if (!world.desktop) {
    const char* path = std::getenv("CLAPPER_SCENARIO");
    // Running out of memory is not caught here: the program answers it, as anywhere.
    try {
      if (path != nullptr && *path != '\0') {
        install(world, parseScenario(readFile(path), path));
      } else {
        install(world, parseScenario(defaultScenario(), "scenarios/default.json"));
      }
    } catch (const LoadError& e) {
      throw Unusable{e.what()};
    }
  }
  return *world.desktop;
}

Entered enter() {
  World& world = sim::world();
  Desktop& d = loadedDesktop(world);
  catchUp(d);
  return {world, d};
}

}  // namespace platform::sim

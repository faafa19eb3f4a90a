#include "platform/sim/loading.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sim/default_scenario.h"
#include "platform/sim/sim.h"

namespace platform::sim {

namespace {

void writeStats() {
  World& w = world();
  if (!w.log.file) return;
  const std::string line = statsLine();
  std::fputs(line.c_str(), w.log.file.get());
  std::fputc('\n', w.log.file.get());
  std::fflush(w.log.file.get());
}

void openActionFile(World& w) {
  if (w.actionFileChecked) return;
  w.actionFileChecked = true;
  const char* path = std::getenv("CLAPPER_ACTIONS");
  if (path == nullptr || *path == '\0') return;
  w.log.file.reset(std::fopen(path, "a"));
  if (!w.log.file) {
    std::fprintf(stderr, "%s: cannot open the actions file: %s\n", path, std::strerror(errno));
    std::exit(2);
  }
  std::atexit(writeStats);
}

}  // namespace

World& world() {
  static World w;
  return w;
}

void install(World& w, Scenario scenario) {
  openActionFile(w);
  w.desktop = makeDesktop(std::move(scenario));
  ++w.generation;
  w.log.lines.clear();
  w.log.counts = {};
}

std::string readFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) throw LoadError(path + ": cannot read the file: " + std::strerror(errno));
  std::string text;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
  if (std::ferror(f.get())) throw LoadError(path + ": cannot read the file: " + std::strerror(errno));
  return text;
}

// First use: the scenario of CLAPPER_SCENARIO, or the built-in desktop.
Desktop& desktop() {
  World& w = world();
  if (!w.desktop) {
    const char* path = std::getenv("CLAPPER_SCENARIO");
    try {
      if (path != nullptr && *path != '\0') {
        install(w, parseScenario(readFile(path), path));
      } else {
        install(w, parseScenario(defaultScenario(), "scenarios/default.json"));
      }
    } catch (const LoadError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      std::exit(2);
    }
  }
  // Not a no-op: every call first applies the effects due at its start, and
  // a press, a key or a rule of this very instant may have scheduled some
  // for now. Calls that never reach enterCall (the workspace, the trust
  // check, same) rely on this alone.
  advanceTo(*w.desktop, w.desktop->now);
  return *w.desktop;
}

}  // namespace platform::sim

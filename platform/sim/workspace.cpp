// The workspace part of platform.h on the simulated desktop: the running
// applications and their activation. The build of platform/mac on the
// simulated desktop takes it too, in place of its Objective-C.
#include "platform/backend.h"
#include "platform/sim/world.h"

namespace platform::backend {

namespace {

struct AppHandle {
  std::optional<std::string> bundle;
  std::int32_t pid = 0;
};

}  // namespace

std::vector<Application> runningApplications() {
  const sim::Desktop& d = sim::enter().desktop;
  std::vector<Application> apps;
  for (const sim::App& app : d.scenario.apps)
    apps.push_back({std::make_shared<const AppHandle>(AppHandle{app.bundle, app.pid})});
  return apps;
}

std::optional<std::string> bundleIdentifier(const Application& app) {
  sim::enter();
  const auto* a = static_cast<const AppHandle*>(app.ref.get());
  return a == nullptr ? std::nullopt : a->bundle;
}

std::int32_t processIdentifier(const Application& app) {
  sim::enter();
  const auto* a = static_cast<const AppHandle*>(app.ref.get());
  return a == nullptr ? -1 : a->pid;
}

bool activate(const Application& app, unsigned options) {
  sim::write(sim::enter().world.log, "activate " + std::to_string(backend::processIdentifier(app)) + " " + std::to_string(options));
  return true;
}

std::string systemVersion() { return "simulated desktop"; }

// A scenario holds neither (its format has no key for them), and asking
// must not load it: these are asked before the run.
std::optional<std::string> bundleVersion(const Application&) { return std::nullopt; }

std::optional<std::string> frontmostBundle() { return std::nullopt; }

}  // namespace platform::backend

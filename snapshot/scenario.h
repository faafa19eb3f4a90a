// A capture written as a scenario file that the simulated desktop loads.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "snapshot/capture.h"
#include "snapshot/watch.h"

namespace snapshot {

// A running application as the workspace listed it; node: its captured
// application element, or -1 for one listed by bundle and pid only.
struct Listed {
  std::optional<std::string> bundle;
  std::int32_t pid = 0;
  int node = -1;
};

struct Desktop {
  std::string about;
  bool trusted = true;
  std::vector<Listed> apps;
  std::vector<WindowEvent> events;
  std::int32_t watchedPid = 0;  // the app that events open windows in
};

// Keys in the order a person reads them: about, trusted, apps, rules; each
// node's id first, then its attributes as the element listed them.
nlohmann::ordered_json scenario(const Capture& capture, const Desktop& desktop, bool redact);

// The file's text, one line feed at the end. Text that is not UTF-8 has its
// bad bytes replaced, as JSON must be UTF-8.
std::string text(const nlohmann::ordered_json& scenario);

}  // namespace snapshot

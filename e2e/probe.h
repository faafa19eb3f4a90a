// The rows of e2e/probe and what its files share to make them.
#pragma once

#include <ApplicationServices/ApplicationServices.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ax/attributes.h"
#include "platform/platform.h"

namespace e2e {

using Clock = std::chrono::steady_clock;
using platform::Element;

// The fixture's bundle identifier, which begins as Premiere's does.
inline const char* const fixtureBundle = "com.adobe.PremierePro.fixture";

struct Row {
  std::string id;
  bool relied = false;  // false: the row only informs
  std::string assumed;
  std::optional<bool> holds;  // nothing: not measured
  std::string seen;
};

inline Row ask(std::string id, bool relied, std::string assumed) {
  Row row;
  row.id = std::move(id);
  row.relied = relied;
  row.assumed = std::move(assumed);
  return row;
}

inline double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

inline std::string fixed(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

inline Element element(const Element& parent, const char* name) {
  const auto value = ax::attr(parent, name);
  if (const Element* found = value ? std::get_if<Element>(&value->data) : nullptr) return *found;
  return {};
}

// A read as the row writes it: the code, and the value's kind.
inline std::string described(const platform::Read& read) {
  std::string kind = "no value";
  if (const auto* list = std::get_if<platform::Values>(&read.value.data)) {
    kind = "an array of " + std::to_string(list->size());
  } else if (const auto* text = std::get_if<std::string>(&read.value.data)) {
    kind = "\"" + *text + "\"";
  } else if (!std::holds_alternative<std::monostate>(read.value.data)) {
    kind = ax::text(read.value);
  }
  return "code " + std::to_string(read.error) + ", " + kind;
}

inline std::optional<bool> frontmost(const Element& app) {
  const auto value = ax::attr(app, "AXFrontmost");
  return value ? ax::boolean(*value) : std::nullopt;
}

// The first running application that wanted accepts.
inline std::optional<platform::Application> running(const std::function<bool(const platform::Application&)>& wanted) {
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
  for (const auto& app : platform::runningApplications()) {
    if (wanted(app)) return app;
  }
  return std::nullopt;
}

// With --premiere: a running Premiere's windows, its Synchronize item and
// its shortcuts, read only and never pressed.
std::vector<Row> premiereRows();

// Whether self, this program, is trusted when it is its own responsible
// process (started again with --trusted, its responsibility disclaimed);
// none when that cannot be asked.
std::optional<bool> trustedAlone(const std::string& self);

// The rows that ask the system alone (probe_system.cpp). trustAdHoc starts
// self again; trustPrompt may put the system's dialog on the screen, so it
// is asked last.
Row tccResponsible();
Row trustAdHoc(const std::string& self);
Row runner();
Row machClock();
Row trustPrompt();

}  // namespace e2e

#include "platform/record.h"

namespace platform::record {

namespace {

// Process-wide by nature, as the boundary is.
Listener* current = nullptr;
std::string label;

}  // namespace

void listen(Listener* l) { current = l; }

Listener* listener() { return current; }

void named(const std::string& name) {
  if (current != nullptr) label = name;
}

std::string takeLabel() {
  std::string taken = std::move(label);
  label.clear();
  return taken;
}

}  // namespace platform::record

#include "platform/sim/log.h"

namespace platform::sim {

void write(ActionLog& log, std::string line) {
  if (log.file) {
    // Flushed line by line so that a crash or a kill leaves what happened.
    std::fputs(line.c_str(), log.file.get());
    std::fputc('\n', log.file.get());
    std::fflush(log.file.get());
  }
  log.lines.push_back(std::move(line));
}

std::string secondsOfMicroseconds(std::int64_t microseconds) {
  std::string text = std::to_string(microseconds / 1'000'000);
  std::int64_t fraction = microseconds % 1'000'000;
  if (fraction < 0) fraction = -fraction;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  digits.insert(0, 6 - digits.size(), '0');
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

std::string elementName(const Scenario& scenario, int node) {
  if (node < 0 || static_cast<size_t>(node) >= scenario.nodes.size()) return "?";
  const Node& n = scenario.nodes[static_cast<size_t>(node)];
  if (!n.id.empty()) return n.id;
  if (const StoredValue* title = find(n, attr::title)) {
    if (const auto* text = std::get_if<std::string>(&title->data)) return "\"" + *text + "\"";
  }
  if (const StoredValue* role = find(n, attr::role)) {
    if (const auto* text = std::get_if<std::string>(&role->data)) return *text;
  }
  return "?";
}

std::string statsText(const Counts& counts, std::int64_t elapsed) {
  return "stats reads=" + std::to_string(counts.reads) + " actions=" + std::to_string(counts.actions) +
         " keys=" + std::to_string(counts.keys) + " elapsed=" + secondsOfMicroseconds(elapsed);
}

}  // namespace platform::sim

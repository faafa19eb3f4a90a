/*
 * Writes the chain of steps that leads to a value as text for error messages, and copies such
 * chains when they must outlast the walk. failure joins a name, the written path and the problem
 * into a LoadError, whose constructor keeps it on one line.
 */
#include "platform/sim/place.h"

#include <algorithm>
#include <vector>

namespace platform::sim {

namespace {

std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

LoadError::LoadError(const std::string& what) : std::runtime_error(oneLine(what)) {}

// A path far deeper than any desktop (one that nests past the bound) keeps
// the steps at each end, where a person looks, and counts those between.
constexpr std::size_t shownSteps = 8;  // at each end

std::string text(const Place& place) {
  std::vector<const Place*> steps;
  for (const Place* p = &place; p->parent != nullptr; p = p->parent) steps.push_back(p);
  std::reverse(steps.begin(), steps.end());
  // Cut only above 24 steps: 30 steps give between = 14, so steps 0 to 7 and 22 to 29 are written.
  const std::size_t between = steps.size() > 3 * shownSteps ? steps.size() - 2 * shownSteps : 0;
  std::string written;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (between > 0 && i == shownSteps) {
      written += " ... (" + std::to_string(between) + " steps) ... ";
      i += between - 1;
      continue;
    }
    const Place& step = *steps[i];
    if (step.index != noIndex) {
      written += '[';
      written += std::to_string(step.index);
      written += ']';
    } else {
      if (!written.empty() && written.back() != ' ') written += '.';
      written += step.key;
    }
  }
  return written;
}

const Place& KeptPlaces::keep(const Place& place) {
  if (place.kept == nullptr) {
    // The parent is kept first, so a copy points only at copies; a deque does not move them as it
    // grows at its end.
    const Place* parent = place.parent == nullptr ? nullptr : &keep(*place.parent);
    const Place& copy = places.emplace_back(Place{parent, place.key, place.index});
    // A copy is its own kept place, so keeping it again adds nothing.
    copy.kept = &copy;
    place.kept = &copy;
  }
  return *place.kept;
}

LoadError failure(const std::string& name, const Place& place, const std::string& problem) {
  const std::string written = text(place);
  return LoadError(name + ": " + (written.empty() ? "top level" : written) + ": " + problem);
}

}  // namespace platform::sim

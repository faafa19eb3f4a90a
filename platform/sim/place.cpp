#include "platform/sim/place.h"

namespace platform::sim {

std::string text(const Place& place) {
  if (place.parent == nullptr) return "";
  std::string written = text(*place.parent);
  if (place.index != noIndex) {
    written += "[" + std::to_string(place.index) + "]";
  } else {
    if (!written.empty()) written += '.';
    written += place.key;
  }
  return written;
}

const Place& KeptPlaces::keep(const Place& place) {
  if (place.kept == nullptr) {
    const Place* parent = place.parent == nullptr ? nullptr : &keep(*place.parent);
    const Place& copy = places.emplace_back(Place{parent, place.key, place.index});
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

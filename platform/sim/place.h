// Where a value is in a scenario file ("apps[0].ui.AXChildren[2]"), and the
// one line that names the file, the place and a problem.
#pragma once

#include <cstddef>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::sim {

// A scenario that cannot be loaded. what() is the one line that names the
// file, the place (JSON path, or line and column) and the problem; line
// breaks in what it is given (a file name, a key) become blanks.
struct LoadError : std::runtime_error {
  explicit LoadError(const std::string& what);
};

constexpr std::size_t noIndex = std::numeric_limits<std::size_t>::max();

// A chain of steps up to the top, written out only for a message: a long
// path is never copied for every value below it. Keys are views of the
// parsed text's tree or of literals.
struct Place {
  const Place* parent = nullptr;  // none at the top
  std::string_view key;           // in an object,
  std::size_t index = noIndex;    // or in an array
  mutable const Place* kept = nullptr;  // its copy among the kept places
};

inline Place join(const Place& place, std::string_view key) { return {&place, key}; }
inline Place indexed(const Place& place, std::size_t i) { return {&place, {}, i}; }

// "" at the top.
std::string text(const Place& place);

// Copies of places that outlast the walk that met them; places kept under
// one parent share its copy.
struct KeptPlaces {
  std::deque<Place> places;
  const Place& keep(const Place& place);
};

// "NAME: PLACE: PROBLEM", the top written as "top level".
LoadError failure(const std::string& name, const Place& place, const std::string& problem);

}  // namespace platform::sim

// Searching a list of elements, and finding elements by identity.
#pragma once

#include <algorithm>
#include <unordered_map>

#include "ax/attributes.h"

namespace clapper {

// The first element of the list that passes the test, or none.
template <class Test>
ax::Element first(const ax::Elements& list, Test test) {
  for (const ax::Element& element : list) {
    if (test(element)) return element;
  }
  return {};
}

// Elements found by identity without a scan: through platform::hash, with
// platform::same asked only of those whose hash is equal.
struct ElementSet {
  std::unordered_multimap<std::size_t, ax::Element> byHash;
};

inline ElementSet elementSet(const ax::Elements& list) {
  ElementSet set;
  set.byHash.reserve(list.size());
  for (const ax::Element& element : list) set.byHash.emplace(platform::hash(element), element);
  return set;
}

inline bool contains(const ElementSet& set, const ax::Element& element) {
  const auto [from, to] = set.byHash.equal_range(platform::hash(element));
  return std::any_of(from, to, [&](const auto& entry) { return platform::same(entry.second, element); });
}

}  // namespace clapper

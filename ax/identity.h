// Elements found by identity without a scan: through platform::hash, with
// platform::same asked only of those whose hash is equal.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace ax {

// Numbers of elements kept elsewhere (the caller's list), by their hash.
struct IdentityIndex {
  std::unordered_multimap<std::size_t, int> byHash;
};

inline void add(IdentityIndex& index, const platform::Element& element, int number) {
  index.byHash.emplace(platform::hash(element), number);
}

// The number of the element that is the same as element, or -1;
// elementAt(number) gives the element of a number.
template <class ElementAt>
int find(const IdentityIndex& index, const platform::Element& element, ElementAt elementAt) {
  const auto [from, to] = index.byHash.equal_range(platform::hash(element));
  for (auto it = from; it != to; ++it) {
    if (platform::same(elementAt(it->second), element)) return it->second;
  }
  return -1;
}

// A list of elements and its index: which elements it holds.
struct ElementSet {
  std::vector<platform::Element> elements;
  IdentityIndex index;
};

inline ElementSet elementSet(std::vector<platform::Element> list) {
  ElementSet set{std::move(list), {}};
  set.index.byHash.reserve(set.elements.size());
  for (std::size_t i = 0; i < set.elements.size(); ++i) add(set.index, set.elements[i], static_cast<int>(i));
  return set;
}

inline bool contains(const ElementSet& set, const platform::Element& element) {
  return find(set.index, element,
              [&](int i) -> const platform::Element& { return set.elements[static_cast<size_t>(i)]; }) >= 0;
}

}  // namespace ax

// Depth-first walks below one element: flattening and the text dump.
#pragma once

#include <string>
#include <vector>

#include "ax/attributes.h"

namespace ax {

// A tree that lists an element among its own descendants several times
// would otherwise give billions of entries; real dialogs hold hundreds.
constexpr size_t allLimit = 100'000;

// The element and its descendants down to level max, each parent before
// its children, at most allLimit of them: an element reached twice is listed twice.
Elements all(const Element& element, int depth = 0, int max = 10);

// The deepest level that describe writes, and how many lines dump may hold
// before an element for its line to be added.
constexpr int describeDepth = 9;
constexpr size_t dumpLimit = 250;

// Appends one line per element of the subtree (levels 0 to describeDepth)
// to dump, as long as dump holds at most dumpLimit lines before each element.
void describe(const Element& element, std::vector<std::string>& dump, int depth = 0);

}  // namespace ax

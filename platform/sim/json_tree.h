// A JSON text read into a tree that nests no deeper than its reader allows:
// no deeper tree is ever held, which keeps its readers and its freeing,
// both recursive, shallow.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/sim/place.h"

namespace platform::sim {

// Ordered, so that a reader meets the members in the order of the file.
using Json = nlohmann::ordered_json;

// How the reader counts levels: every array and object is one, except those
// of the reader's frame and except an object just past the bound that the
// reader takes for a plain value (then nothing below it may be a container).
struct Nesting {
  int most = 0;  // levels
  // Asked of a container whose parent is in the frame (the top is).
  bool (*inFrame)(const Place& container) = nullptr;
  bool (*isPlainValue)(const Json& object) = nullptr;
};

// Frees the tree from its leaves up, allocating nothing: nlohmann's own
// destructor first moves a container's items onto a stack as large, which,
// out of memory, would end the process.
struct Tree {
  Json root;
  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree();
};

// Reads text into tree.root, or throws LoadError naming `name`, the place
// (line and column, or the path where the tree stopped) and the problem.
// Of a repeated key the last value wins, in the place of the first, as in
// nlohmann's own parse. An integer that no 64-bit integer holds does not load.
void read(Tree& tree, std::string_view text, const std::string& name, const Nesting& nesting);

}  // namespace platform::sim

// How deep the writers of the format nest what they write, so that every
// file they write stays within the loader's nesting (platform/scenario_bound.h).
#pragma once

namespace format {

// Nodes of a trace nested deeper than this are defined apart, so that the
// file stays well inside the loader's nesting.
constexpr int deepestNode = 200;

// Arrays in one value nested deeper than this are written as an opaque
// value, which keeps the file within the loader's nesting wherever the
// element stands.
constexpr int maxValueNesting = 500;

}  // namespace format

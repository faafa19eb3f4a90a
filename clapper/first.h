// Searching a list of elements.
#pragma once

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

}  // namespace clapper

// The process-wide state of one run: one field per variable of the workflow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ax/attributes.h"
#include "ax/identity.h"
#include "clapper/first.h"
#include "clapper/text.h"

namespace clapper {

using ax::Element;
using ax::Elements;

struct RunState {
  std::vector<std::string> steps;
  std::vector<std::string> dump;
  std::int64_t began = 0;  // monotonic microseconds
  std::vector<double> times;
  bool trusted = false;
  std::int32_t pid = 0;
  Element app;
  Pattern syncTitle;
  ax::ElementSet before;  // Premiere's windows before anything was pressed
  std::string sequence;
  bool selectAll = false;
  bool focusKeySent = false;
  Element box;  // empty: none
  Pattern audioName;
  Elements controls;
  Element audio;
  Element ok;
  std::int64_t busy = 0;
  std::string alertText;
  bool settled = false;
};

extern RunState state;

// The first phase of every run: a fresh state whose elapsed times count from now.
void start();

}  // namespace clapper

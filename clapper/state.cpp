#include "clapper/state.h"

namespace clapper {

RunState state;

void start() {
  state = RunState{};
  state.began = platform::now();
}

}  // namespace clapper

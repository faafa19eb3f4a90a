#include "clapper/state.h"

namespace clapper {

RunState state;

}  // namespace clapper

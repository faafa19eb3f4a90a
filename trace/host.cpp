#include "trace/host.h"

#include "platform/platform.h"

namespace trace {

Start atStart() { return Start{platform::frontmostBundle(), platform::mayPostEvents()}; }

std::string hostText(const Tape& r, const Start& start) {
  const App* premiere = nullptr;
  for (const App& a : r.apps) {
    if (a.root >= 0 && a.bundle) premiere = &a;
  }
  std::string text = ", Premiere ";
  if (premiere == nullptr) {
    text += "not found";
  } else {
    const std::optional<std::string> version = platform::bundleVersion(premiere->application);
    text += *premiere->bundle + (version ? " " + *version : " of unknown version");
  }
  text += r.trusted ? ", trusted" : ", not trusted";
  text += start.mayPostEvents ? ", may post events" : ", may not post events";
  text += ", " + (start.front ? *start.front : std::string("no known application")) + " in front at the start";
  return text;
}

}  // namespace trace

// libFuzzer: the scenario loader on any bytes. A scenario loads, or fails with
// one line that names the file; nothing else may happen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    platform::sim::load(text, "<input>");
  } catch (const platform::sim::LoadError& e) {
    const std::string what = e.what();
    if (what.rfind("<input>: ", 0) != 0 || what.find('\n') != std::string::npos) {
      std::fprintf(stderr, "a load error that is not one line naming the file: %s\n", what.c_str());
      std::abort();
    }
  }
  return 0;
}

// libFuzzer: snapshot on any desktop that loads (cycles, deep trees, huge
// arrays, hangs, windows that come and go while watching). It ends with
// status 0 or 1, and the file it writes loads back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/sim/sim.h"
#include "snapshot/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    platform::sim::load(text, "<input>");
  } catch (const platform::sim::LoadError&) {
    return -1;  // not a desktop: kept out of the corpus
  }
  std::ostringstream out, err;
  const int status = snapshot::run({"--watch", "2", "--timeout", "0.5"}, out, err);
  if (status != 0 && status != snapshot::exitNothing) {
    std::fprintf(stderr, "status %d: %s\n", status, err.str().c_str());
    std::abort();
  }
  try {
    platform::sim::load(out.str(), "<capture>");
  } catch (const platform::sim::LoadError& e) {
    std::fprintf(stderr, "the capture does not load: %s\n", e.what());
    std::abort();
  }
  return 0;
}

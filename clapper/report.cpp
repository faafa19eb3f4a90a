#include "clapper/report.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "clapper/state.h"
#include "process/write_all.h"

namespace clapper {

void log(const std::string& line) {
  state.steps.push_back(line);
  // Tenths from whole microseconds, halves away from zero; a monotonic
  // clock never gives a negative elapsed time. Rounded without a sum, which
  // would overflow on a clock at its end.
  const std::int64_t elapsed = platform::now() - state.began;
  const std::int64_t tenths = elapsed / 100'000 + (elapsed % 100'000 >= 50'000 ? 1 : 0);
  state.times.push_back(static_cast<double>(tenths) / 10.0);
}

std::string report(bool ok, const std::string& error, const std::string& message) {
  nlohmann::ordered_json object = {
      {"ok", ok},
      {"error", error},
      {"message", message},
      {"steps", state.steps},
      {"times", state.times},
      {"dialog", state.dump},
  };
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

static void put(const std::string& bytes) { process::writeAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

void finish(bool ok, const std::string& error, const std::string& message) {
  throw Finished{report(ok, error, message)};
}

void print(const std::string& report) {
  put(report);
  put("\n");
}

}  // namespace clapper

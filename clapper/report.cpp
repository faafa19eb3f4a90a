#include "clapper/report.h"

#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "clapper/state.h"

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

static void put(const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void finish(bool ok, const std::string& error, const std::string& message) {
  throw Finished{report(ok, error, message)};
}

void print(const std::string& report) {
  put(report);
  put("\n");
}

}  // namespace clapper

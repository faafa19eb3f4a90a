// The step log and the one JSON report that ends every run.
#pragma once

#include <string>

#include "clapper/failures.h"

namespace clapper {

void log(const std::string& line);

// The report object, serialized compactly; invalid UTF-8 becomes U+FFFD.
std::string report(bool ok, const std::string& error = "", const std::string& message = "");

// What finish throws: the report, up to run, the one place that catches it.
struct Finished {
  std::string report;
};

// Ends the run with its report, built from the state as it stands.
[[noreturn]] void finish(bool ok, const std::string& error = "", const std::string& message = "");
[[noreturn]] inline void finish(const Failure& failure) { finish(false, failure.error, failure.message); }

// The report and one line feed on standard output, in two writes; a caller
// that stopped reading loses them, nothing more.
void print(const std::string& report);

}  // namespace clapper

#include "snapshot/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/decimal.h"
#include "platform/platform.h"

namespace snapshot {

namespace {

std::optional<std::int64_t> integer(const std::string& text, std::int64_t lo, std::int64_t hi) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || at != end || v < lo || v > hi) return std::nullopt;
  return v;
}

// Plain decimal seconds; no sign, hex, infinity or NaN.
std::optional<double> seconds(const std::string& text, double hi) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !(v >= 0) || v > hi) return std::nullopt;
  return v;
}

}  // namespace

std::string usage() {
  const Bounds defaults;
  const auto number = [](auto n) { return platform::shortestDecimal(n); };
  return "usage: snapshot [--bundle PREFIX] [--pid N] [--depth N] [--elements N] [--timeout SECONDS]\n"
         "                [--within SECONDS] [--watch SECONDS] [--redact] > capture.json\n"
         "Writes the application's Accessibility tree as a scenario file to standard output\n"
         "(its manual: snapshot/README.md, the format: docs/scenario-files.md, in the source tree).\n"
         "  --bundle PREFIX    the first application whose bundle identifier begins with PREFIX\n"
         "                     (default " +
         std::string(clapper::premierePrefix) +
         ")\n"
         "  --pid N            the application with process id N (1 to 2147483647)\n"
         "  --depth N          levels kept below each window and below the menu bar (default " +
         std::to_string(defaults.depth) + ", at most " + std::to_string(maxDepth) +
         ")\n"
         "  --elements N       elements kept in all (default " +
         std::to_string(defaults.elements) + ", at most " + std::to_string(maxElements) +
         "), and as many more for the windows\n"
         "                     that open while watching\n"
         "  --timeout SECONDS  messaging timeout of every element read (default " +
         number(defaults.timeout) + ", from 0.000001 to " + number(maxTimeout) +
         ")\n"
         "  --within SECONDS   the capture ends by then, whatever the application answers (default " +
         number(defaults.within) + ",\n                     at most " + number(maxSeconds) +
         ")\n"
         "  --watch SECONDS    then record windows that open and close, for that long (at most " + number(maxSeconds) +
         ";\n                     Ctrl-C ends it early)\n"
         "  --redact           every text becomes a placeholder of its shape (letters x, digits 0) but roles,\n"
         "                     subroles, role descriptions, command keys and the application's name; the words\n"
         "                     that clapper looks for stay, and different texts stay different\n"
         "  --help, -h         this text; --version, -V: the version and commit (nothing is captured)\n";
}

std::string version() { return "snapshot " CLAPPER_VERSION "\n"; }

Parsed parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> value;
    if (const auto eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag.resize(eq);
    }
    if (flag == "--help" || flag == "-h") return {};
    if (flag == "--version" || flag == "-V") return {std::nullopt, "", true};
    if (flag == "--redact" && !value) {
      o.redact = true;
      continue;
    }
    const bool takesValue = flag == "--bundle" || flag == "--pid" || flag == "--depth" || flag == "--elements" ||
                            flag == "--timeout" || flag == "--within" || flag == "--watch";
    if (!takesValue) return {std::nullopt, "unknown argument: " + args[i]};
    if (!value) {
      if (i + 1 >= args.size()) return {std::nullopt, flag + " needs a value"};
      value = args[++i];
    }
    const std::string& v = *value;
    bool ok = true;
    if (flag == "--bundle") {
      ok = !v.empty();
      o.bundle = v;
      o.bundleGiven = true;
    } else if (flag == "--pid") {
      const auto pid = integer(v, 1, std::numeric_limits<std::int32_t>::max());
      ok = pid.has_value();
      if (ok) o.pid = static_cast<std::int32_t>(*pid);
    } else if (flag == "--depth") {
      const auto depth = integer(v, 0, maxDepth);
      ok = depth.has_value();
      if (ok) o.bounds.depth = static_cast<int>(*depth);
    } else if (flag == "--elements") {
      const auto n = integer(v, 1, maxElements);
      ok = n.has_value();
      if (ok) o.bounds.elements = static_cast<std::size_t>(*n);
    } else if (flag == "--timeout") {
      const auto s = seconds(v, maxTimeout);
      // As the call takes it: a float, counted in whole microseconds. What
      // becomes 0 there would be no timeout, or the system's default.
      ok = s.has_value() && platform::microseconds(static_cast<float>(*s)) >= 1;
      if (ok) o.bounds.timeout = *s;
    } else if (flag == "--within") {
      const auto s = seconds(v, maxSeconds);
      ok = s.has_value() && *s > 0;
      if (ok) o.bounds.within = *s;
    } else {
      const auto s = seconds(v, maxSeconds);
      ok = s.has_value();
      if (ok) o.watch = *s;
    }
    if (!ok) return {std::nullopt, "bad value for " + flag + ": " + v};
  }
  return {o, ""};
}

}  // namespace snapshot

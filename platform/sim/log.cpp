/*
 * Keeps action lines in memory and, when a file is set, also appends them to it; that file is
 * opened so that a FIFO without a reader is refused instead of blocking the program. write hands a
 * line to append and then stores it, while elementName and statsText turn a scenario's nodes and
 * the counts into text for people to read.
 */
#include "platform/sim/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::sim {

void write(ActionLog& log, std::string line) {
  // The file comes first, because the line is moved from just below.
  if (log.file) append(log.file.get(), line);
  log.lines.push_back(std::move(line));
}

std::unique_ptr<std::FILE, FileCloser> openActionsFile(const std::string& path) {
  const auto refused = [&](const std::string& why) {
    return LoadError(path + ": cannot open the actions file: " + why);
  };
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    // A write-only open that must not block fails with ENXIO when a FIFO has no reader, but also
    // for some device files, so stat confirms that it is a FIFO.
    if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
      throw refused("a FIFO that no one reads");
    throw refused(std::strerror(error));
  }
  // Once open, writes wait for a slow reader as they would on any file.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "a"));
  if (!file) {
    const int error = errno;
    ::close(fd);
    throw refused(std::strerror(error));
  }
  return file;
}

void append(std::FILE* file, const std::string& line) {
  std::fputs(line.c_str(), file);
  std::fputc('\n', file);
  std::fflush(file);
}

std::string secondsOfMicroseconds(std::int64_t microseconds) {
  std::string text = std::to_string(microseconds / 1'000'000);
  std::int64_t fraction = microseconds % 1'000'000;
  if (fraction < 0) fraction = -fraction;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  // Zeros lost on the left are put back before those on the right go: 1050000 leaves 50000, padded
  // to 050000 and cut to 05, so 1.05.
  digits.insert(0, 6 - digits.size(), '0');
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

std::string elementName(const Scenario& scenario, int node) {
  if (node < 0 || static_cast<size_t>(node) >= scenario.nodes.size()) return "?";
  const Node& n = scenario.nodes[static_cast<size_t>(node)];
  if (!n.id.empty()) return n.id;
  // A title that is not a string falls through to the role.
  if (const StoredValue* title = find(n, attr::title)) {
    if (const auto* text = std::get_if<std::string>(&title->data)) return "\"" + *text + "\"";
  }
  if (const StoredValue* role = find(n, attr::role)) {
    if (const auto* text = std::get_if<std::string>(&role->data)) return *text;
  }
  return "?";
}

std::string statsText(const Counts& counts, std::int64_t elapsed) {
  return "stats reads=" + std::to_string(counts.reads) + " actions=" + std::to_string(counts.actions) +
         " keys=" + std::to_string(counts.keys) + " elapsed=" + secondsOfMicroseconds(elapsed);
}

}  // namespace platform::sim

#include "trace/target.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "process/write_all.h"

namespace trace {

namespace {

// The temporary file until it took its place: removed on every other way
// out, an exception included.
struct Temporary {
  std::string path;
  int fd = -1;
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

bool sameFile(const struct stat& a, const char* other) {
  struct stat b {};
  return other != nullptr && *other != '\0' && ::stat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text in a new temporary file of folder, named after base; "" or why not.
std::string written(Temporary& t, const std::string& folder, const std::string& base, const std::string& text) {
  std::string name = folder + "/." + base + ".XXXXXX";
  // Created anew, for the user alone.
  t.fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (t.fd < 0) return std::strerror(errno);
  t.path = std::move(name);
  if (!process::writeAll(t.fd, text.data(), text.size()) || ::fsync(t.fd) != 0) return std::strerror(errno);
  const int fd = t.fd;
  t.fd = -1;
  if (::close(fd) != 0) return std::strerror(errno);
  return "";
}

// clapper-YYYYMMDDTHHMMSSZ-PID.json: its time and pid, for the order; false for another name.
bool ours(const char* name, std::string& stamp, long& pid) {
  const std::string n = name;
  if (n.size() < 30 || !n.starts_with("clapper-") || !n.ends_with(".json")) return false;
  const auto digits = [&](size_t from, size_t count) {
    return std::all_of(n.begin() + static_cast<long>(from), n.begin() + static_cast<long>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  const size_t pidEnd = n.size() - 5;
  if (!digits(8, 8) || n[16] != 'T' || !digits(17, 6) || n[23] != 'Z' || n[24] != '-' || pidEnd <= 25 ||
      pidEnd - 25 > 10 || !digits(25, pidEnd - 25))
    return false;
  stamp = n.substr(8, 16);
  pid = std::atol(n.c_str() + 25);
  return true;
}

// Removes the regular files of our naming in folder but the newest kept.
void prune(const std::string& folder) {
  struct Old {
    std::string stamp;
    long pid;
    std::string name;
  };
  std::vector<Old> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    Old o;
    if (!ours(entry->d_name, o.stamp, o.pid)) continue;
    o.name = folder + "/" + entry->d_name;
    struct stat s {};
    if (::lstat(o.name.c_str(), &s) == 0 && S_ISREG(s.st_mode)) found.push_back(std::move(o));
  }
  ::closedir(dir);
  if (found.size() <= keptInFolder) return;
  std::sort(found.begin(), found.end(), [](const Old& a, const Old& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.pid > b.pid;
  });
  for (size_t i = keptInFolder; i < found.size(); ++i) ::unlink(found[i].name.c_str());
}

}  // namespace

std::string fileName(std::time_t when, pid_t pid) {
  char stamp[32] = "";
  std::tm utc{};
  if (gmtime_r(&when, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return std::string("clapper-") + stamp + "-" + std::to_string(pid) + ".json";
}

std::string put(const std::string& path, const std::string& text, std::time_t when, pid_t pid) {
  struct stat s {};
  const bool exists = ::stat(path.c_str(), &s) == 0;
  if (!exists && errno != ENOENT) return std::strerror(errno);
  Temporary t;
  if (exists && S_ISDIR(s.st_mode)) {
    const std::string name = fileName(when, pid);
    if (std::string why = written(t, path, name, text); !why.empty()) return why;
    // A link, unlike a rename, never replaces a file of that name.
    if (::link(t.path.c_str(), (path + "/" + name).c_str()) != 0) return std::strerror(errno);
    prune(path);
    return "";
  }
  if (exists && !S_ISREG(s.st_mode)) return "not a regular file or a folder";
  if (exists && sameFile(s, std::getenv("CLAPPER_SCENARIO"))) return "it is the file of CLAPPER_SCENARIO";
  if (exists && sameFile(s, std::getenv("CLAPPER_ACTIONS"))) return "it is the file of CLAPPER_ACTIONS";
  if (std::string why = written(t, folderOf(path), baseOf(path), text); !why.empty()) return why;
  // A link in its place is replaced, never the file it points to.
  if (::rename(t.path.c_str(), path.c_str()) != 0) return std::strerror(errno);
  t.path.clear();
  return "";
}

std::string printable(const std::string& path) {
  std::string out;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (b < 0x20 || b == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace trace

// platform.h: each call goes to the backend, and, while a recording
// listens (record.h), is reported with its answer and its time.
#include "platform/backend.h"
#include "platform/record.h"

namespace platform {

namespace {

// Times one call of the backend and hands it to the listener, filled in by
// fill after the call.
template <class Do, class Fill>
auto recorded(record::Kind kind, Do call, Fill fill) {
  record::Call c;
  c.kind = kind;
  c.start = backend::now();
  auto result = call();
  c.end = backend::now();
  fill(c, result);
  record::listener()->heard(c);
  return result;
}

}  // namespace

Read copyAttribute(const Element& element, const std::string& name) {
  if (record::listener() == nullptr) return backend::copyAttribute(element, name);
  return recorded(
      record::Kind::read, [&] { return backend::copyAttribute(element, name); },
      [&](record::Call& c, const Read& r) {
        c.element = &element;
        c.name = &name;
        c.read = &r;
      });
}

int performAction(const Element& element, const std::string& action) {
  if (record::listener() == nullptr) return backend::performAction(element, action);
  record::takeLabel();
  return recorded(
      record::Kind::perform, [&] { return backend::performAction(element, action); },
      [&](record::Call& c, int code) {
        c.element = &element;
        c.name = &action;
        c.code = code;
        c.label = record::takeLabel();
      });
}

Element createApplication(std::int32_t pid) {
  if (record::listener() == nullptr) return backend::createApplication(pid);
  return recorded(
      record::Kind::application, [&] { return backend::createApplication(pid); },
      [&](record::Call& c, const Element& e) {
        c.element = &e;
        c.pid = pid;
      });
}

int setMessagingTimeout(const Element& element, float seconds) {
  if (record::listener() == nullptr) return backend::setMessagingTimeout(element, seconds);
  return recorded(
      record::Kind::timeout, [&] { return backend::setMessagingTimeout(element, seconds); },
      [&](record::Call& c, int code) {
        c.element = &element;
        c.seconds = seconds;
        c.code = code;
      });
}

bool same(const Element& a, const Element& b) { return backend::same(a, b); }

std::size_t hash(const Element& element) { return backend::hash(element); }

static Names names(record::Kind kind, Names (*list)(const Element&), const Element& element) {
  if (record::listener() == nullptr) return list(element);
  return recorded(
      kind, [&] { return list(element); },
      [&](record::Call& c, const Names& n) {
        c.element = &element;
        c.names = &n;
      });
}

Names attributeNames(const Element& element) {
  return names(record::Kind::attributeNames, backend::attributeNames, element);
}

Names actionNames(const Element& element) { return names(record::Kind::actionNames, backend::actionNames, element); }

bool isTrusted(bool prompt) {
  if (record::listener() == nullptr) return backend::isTrusted(prompt);
  return recorded(
      record::Kind::trust, [&] { return backend::isTrusted(prompt); },
      [&](record::Call& c, bool answer) {
        c.yes = prompt;
        c.result = answer;
      });
}

std::vector<Application> runningApplications() {
  if (record::listener() == nullptr) return backend::runningApplications();
  return recorded(
      record::Kind::apps, [] { return backend::runningApplications(); },
      [](record::Call& c, const std::vector<Application>& apps) { c.apps = &apps; });
}

std::optional<std::string> bundleIdentifier(const Application& app) {
  if (record::listener() == nullptr) return backend::bundleIdentifier(app);
  return recorded(
      record::Kind::bundle, [&] { return backend::bundleIdentifier(app); },
      [&](record::Call& c, const std::optional<std::string>& bundle) {
        c.app = &app;
        c.bundle = &bundle;
      });
}

std::int32_t processIdentifier(const Application& app) {
  if (record::listener() == nullptr) return backend::processIdentifier(app);
  return recorded(
      record::Kind::pid, [&] { return backend::processIdentifier(app); },
      [&](record::Call& c, std::int32_t pid) {
        c.app = &app;
        c.pid = pid;
      });
}

bool activate(const Application& app, unsigned options) {
  if (record::listener() == nullptr) return backend::activate(app, options);
  return recorded(
      record::Kind::activate, [&] { return backend::activate(app, options); },
      [&](record::Call& c, bool done) {
        c.app = &app;
        c.options = options;
        c.result = done;
      });
}

bool postKey(std::int32_t pid, std::uint16_t code, bool down, std::optional<std::uint64_t> flags) {
  if (record::listener() == nullptr) return backend::postKey(pid, code, down, flags);
  return recorded(
      record::Kind::key, [&] { return backend::postKey(pid, code, down, flags); },
      [&](record::Call& c, bool posted) {
        c.pid = pid;
        c.key = code;
        c.yes = down;
        c.flags = flags;
        c.result = posted;
      });
}

std::string systemVersion() { return backend::systemVersion(); }

std::optional<std::string> bundleVersion(const Application& app) { return backend::bundleVersion(app); }

bool mayPostEvents() { return backend::mayPostEvents(); }

std::optional<std::string> frontmostBundle() { return backend::frontmostBundle(); }

std::int64_t now() { return backend::now(); }

void sleep(std::int64_t microseconds) {
  if (record::listener() == nullptr) return backend::sleep(microseconds);
  recorded(
      record::Kind::sleep,
      [&] {
        backend::sleep(microseconds);
        return 0;
      },
      [&](record::Call& c, int) { c.asked = microseconds; });
}

}  // namespace platform

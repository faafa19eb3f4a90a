// platform.h on the simulated desktop: its calls, in the boundary's values.
#include "platform/backend.h"

#include "platform/sim/calls.h"

namespace platform::backend {

namespace {

const sim::Handle* handle(const Element& e) { return static_cast<const sim::Handle*>(e.ref.get()); }

Element makeElement(const sim::Handle& h) { return Element{std::make_shared<const sim::Handle>(h)}; }

Value convert(const sim::StoredValue& v, const sim::StoredRead& read) {
  return std::visit(
      [&](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, sim::NoValue> || std::is_same_v<T, sim::Failure>) {
          return {};
        } else if constexpr (std::is_same_v<T, sim::Ref>) {
          return {makeElement(sim::elementOf(read, x))};
        } else if constexpr (std::is_same_v<T, sim::StoredValues>) {
          Values items;
          items.reserve(x.size());
          for (const sim::StoredValue& item : x) items.push_back(convert(item, read));
          return {std::move(items)};
        } else if constexpr (std::is_same_v<T, sim::OpaqueText>) {
          return {Opaque{x.text}};
        } else {
          return {x};
        }
      },
      v.data);
}

}  // namespace

Read copyAttribute(const Element& element, const std::string& name) {
  const sim::StoredRead read = sim::read(handle(element), name);
  if (read.error != error::success) return {read.error, {}};
  return {error::success, convert(read.value, read)};
}

int performAction(const Element& element, const std::string& action) { return sim::perform(handle(element), action); }

Element createApplication(std::int32_t pid) { return makeElement(sim::application(pid)); }

int setMessagingTimeout(const Element& element, float seconds) { return sim::setTimeout(handle(element), seconds); }

bool same(const Element& a, const Element& b) { return sim::same(handle(a), handle(b)); }

std::size_t hash(const Element& element) { return sim::hash(handle(element)); }

Names attributeNames(const Element& element) { return sim::attributeNames(handle(element)); }

Names actionNames(const Element& element) { return sim::actionNames(handle(element)); }

bool isTrusted(bool prompt) { return sim::trusted(prompt); }

bool mayPostEvents() { return true; }

bool postKey(std::int32_t pid, std::uint16_t code, bool down, std::optional<std::uint64_t> flags) {
  // Keyboard events can always be created here.
  sim::key(pid, code, down, flags);
  return true;
}

std::int64_t now() { return sim::clock(); }

void sleep(std::int64_t microseconds) { sim::sleep(microseconds); }

}  // namespace platform::backend

#include "ax/attributes.h"

#include "platform/decimal.h"

namespace ax {

std::optional<Value> attr(const Element& element, const std::string& name) {
  platform::Read read = platform::copyAttribute(element, name);
  if (read.error != platform::error::success || std::holds_alternative<std::monostate>(read.value.data)) {
    return std::nullopt;
  }
  return std::move(read.value);
}

std::string str(const Element& element, const std::string& name) {
  std::optional<Value> value = attr(element, name);
  if (!value) return "";
  if (auto* s = std::get_if<std::string>(&value->data)) return std::move(*s);
  return "";
}

std::string role(const Element& element) { return str(element, "AXRole"); }

std::string title(const Element& element) { return str(element, "AXTitle"); }

std::string label(const Element& element) {
  for (const char* name : {"AXTitle", "AXDescription", "AXValue", "AXHelp"}) {
    std::string s = str(element, name);
    if (!s.empty()) return s;
  }
  return "";
}

std::optional<bool> boolean(const Value& value) {
  if (auto* b = std::get_if<bool>(&value.data)) return *b;
  if (auto* i = std::get_if<std::int64_t>(&value.data)) {
    if (*i == 0 || *i == 1) return *i == 1;
  }
  if (auto* d = std::get_if<double>(&value.data)) {
    if (*d == 0.0 || *d == 1.0) return *d == 1.0;
  }
  return std::nullopt;
}

bool enabled(const Element& element) {
  std::optional<Value> value = attr(element, "AXEnabled");
  if (!value) return true;
  return boolean(*value).value_or(true);
}

static std::optional<Elements> elements(const Element& element, const std::string& name) {
  std::optional<Value> value = attr(element, name);
  if (!value) return std::nullopt;
  auto* items = std::get_if<platform::Values>(&value->data);
  if (!items) return std::nullopt;
  Elements result;
  result.reserve(items->size());
  for (Value& item : *items) {
    // Anything but a list of elements is no list of children or windows.
    auto* e = std::get_if<Element>(&item.data);
    if (!e) return std::nullopt;
    result.push_back(std::move(*e));
  }
  return result;
}

Elements kids(const Element& element) { return elements(element, "AXChildren").value_or(Elements{}); }

std::optional<Elements> windowList(const Element& element) { return elements(element, "AXWindows"); }

Elements windows(const Element& element) { return windowList(element).value_or(Elements{}); }

std::string text(const Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(bool b) const { return b ? "1" : "0"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return platform::shortestDecimal(d); }
    // The boundary carries no description for elements; this stands in for it.
    std::string operator()(const Element&) const { return "<AXUIElement>"; }
    std::string operator()(const platform::Values& items) const {
      std::string out = "(";
      for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += text(items[i]);
      }
      return out + ")";
    }
    std::string operator()(const platform::Opaque& o) const { return o.description; }
  };
  return std::visit(Visitor{}, value.data);
}

}  // namespace ax

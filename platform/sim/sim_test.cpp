#include "platform/sim/sim.h"

#include <gtest/gtest.h>

#include <limits>
#include <source_location>

#include "ax/test_desktop.h"
#include "platform/platform.h"

namespace {

using namespace platform;
using sim::actions;
using sim::load;

constexpr std::int64_t s = 1'000'000;

// One app (testPid) with the given ui, rules and extra top-level keys.
using ax::testing::desktop;

// Item i of an element list. When there is no such element, the test fails at
// the caller's line: an empty handle would pass for a real one in most checks.
Element child(const Element& e, size_t i, const char* attribute = "AXChildren",
              std::source_location at = std::source_location::current()) {
  const Read r = copyAttribute(e, attribute);
  const auto* items = std::get_if<Values>(&r.value.data);
  const auto* el = items == nullptr || i >= items->size() ? nullptr : std::get_if<Element>(&(*items)[i].data);
  if (el != nullptr) return *el;
  ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line()))
      << attribute << " has no element at " << i << " (error " << r.error << ")";
  return {};
}

// The element an attribute holds, failing the test at the caller's line when it holds none.
Element element(const Element& e, const char* attribute, std::source_location at = std::source_location::current()) {
  const Read r = copyAttribute(e, attribute);
  if (const auto* el = std::get_if<Element>(&r.value.data)) return *el;
  ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line()))
      << attribute << " holds no element (error " << r.error << ")";
  return {};
}

int code(const Element& e, const char* attribute) { return copyAttribute(e, attribute).error; }

std::string text(const Element& e, const char* attribute) {
  const Read r = copyAttribute(e, attribute);
  const auto* t = std::get_if<std::string>(&r.value.data);
  if (t != nullptr) return *t;
  std::string code(1, '(');
  code += std::to_string(r.error);
  code += ')';
  return code;
}

TEST(Values, EachKindReadsAsItsOwnKind) {
  const Element app = desktop(R"({"id": "app", "AXString": "s", "AXTrue": true, "AXInt": 1, "AXFloat": 1.0, "AXExp": 1e2,
    "AXOpaque": {"opaque": "{1, 2}"}, "AXNone": {"none": true}, "AXError": {"error": -25204},
    "AXArray": ["a", 2, {"none": true}], "AXBroken": ["a", [{"error": -25201}], {"error": -25212}],
    "AXZero": {"error": 0}, "AXZeroItems": [{"error": 0}, [{"error": 0}]], "AXFailed": "f"})",
                                  R"([{"on": {"at": 0}, "do": [{"fail": "app", "attr": "AXFailed", "code": 0, "for": 1},
                                        {"fail": "app", "attr": "AXAbsent", "code": 0, "for": 1}]}])");
  const Read str = copyAttribute(app, "AXString");
  EXPECT_EQ(std::get<std::string>(str.value.data), "s");
  EXPECT_EQ(std::get<bool>(copyAttribute(app, "AXTrue").value.data), true);
  EXPECT_EQ(std::get<std::int64_t>(copyAttribute(app, "AXInt").value.data), 1);
  EXPECT_EQ(std::get<double>(copyAttribute(app, "AXFloat").value.data), 1.0);
  EXPECT_EQ(std::get<double>(copyAttribute(app, "AXExp").value.data), 100.0);
  EXPECT_EQ(std::get<Opaque>(copyAttribute(app, "AXOpaque").value.data).description, "{1, 2}");
  const Read none = copyAttribute(app, "AXNone");
  EXPECT_EQ(none.error, error::success);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(none.value.data));
  EXPECT_EQ(code(app, "AXError"), error::cannotComplete);
  EXPECT_EQ(code(app, "AXMissing"), error::attributeUnsupported);
  const Values items = std::get<Values>(copyAttribute(app, "AXArray").value.data);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::get<std::string>(items[0].data), "a");
  EXPECT_EQ(std::get<std::int64_t>(items[1].data), 2);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(items[2].data));
  EXPECT_EQ(code(app, "AXBroken"), -25201) << "an error item fails the read";
  // Code 0 is success without a value, wherever it stands.
  for (const char* zero : {"AXZero", "AXFailed", "AXAbsent"}) {
    const Read r = copyAttribute(app, zero);
    EXPECT_EQ(r.error, error::success) << zero;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(r.value.data)) << zero;
  }
  const Values zeros = std::get<Values>(copyAttribute(app, "AXZeroItems").value.data);
  ASSERT_EQ(zeros.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(zeros[0].data));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(std::get<Values>(zeros[1].data).at(0).data));
  // The application element of an app without ui.
  load(R"({"apps": [{"pid": 3}]})");
  EXPECT_EQ(text(createApplication(3), "AXRole"), "AXApplication");
}

TEST(Identity, NodesNotHandlesDecide) {
  const Element app = desktop(R"({"AXChildren": [
      {"id": "a", "AXRole": "A", "AXChildren": [{"ref": "b"}]},
      {"id": "b", "AXRole": "B", "AXChildren": [{"ref": "a"}], "AXParent": {"ref": "a"}}]})");
  const Element a1 = child(app, 0);
  const Element a2 = child(app, 0);
  EXPECT_NE(a1.ref, a2.ref) << "every read hands out a new handle";
  EXPECT_TRUE(same(a1, a2));
  EXPECT_FALSE(same(a1, child(app, 1)));
  // Around the cycle a -> b -> a and through AXParent: still the node a.
  EXPECT_TRUE(same(a1, child(child(a1, 0), 0)));
  EXPECT_TRUE(same(a1, element(child(app, 1), "AXParent")));
  EXPECT_TRUE(same(app, createApplication(7)));
  EXPECT_FALSE(same(createApplication(7), createApplication(8)));
  EXPECT_TRUE(same(createApplication(8), createApplication(8)));
  EXPECT_FALSE(same(a1, Element{}));
}

TEST(Names, AreTheNodesOwnKeysInOrderAndItsActions) {
  const Element app = desktop(R"({"AXTitle": "t", "AXRole": "AXApplication", "AXZ": {"error": -25204},
      "AXChildren": [{"id": "b", "AXRole": "AXButton", "actions": ["AXPress", "AXShowMenu"]}, {"id": "c"}]})",
                              R"([{"on": {"at": 1}, "do": [{"set": "b", "attr": "AXEnabled", "value": true}]}])");
  const Names attributes = attributeNames(app);
  EXPECT_EQ(attributes.error, error::success);
  EXPECT_EQ(attributes.names, (std::vector<std::string>{"AXTitle", "AXRole", "AXZ", "AXChildren"}));
  EXPECT_EQ(actionNames(app).names, std::vector<std::string>{"AXPress"}) << "the default";
  const Element b = child(app, 0);
  EXPECT_EQ(actionNames(b).names, (std::vector<std::string>{"AXPress", "AXShowMenu"}));
  EXPECT_EQ(attributeNames(child(app, 1)).names, std::vector<std::string>{}) << "the id is no attribute";
  platform::sleep(1 * s);
  EXPECT_EQ(attributeNames(b).names, (std::vector<std::string>{"AXRole", "AXEnabled"})) << "a set adds at the end";
  EXPECT_EQ(sim::counts().reads, 2) << "names are no attribute reads";
  EXPECT_EQ(actions(), std::vector<std::string>{});
}

TEST(Names, FailAsAReadDoes) {
  load(R"({"latency": 0.1, "apps": [{"pid": 7, "ui": {"AXRole": "AXApplication",
      "AXWindows": [{"id": "w", "AXRole": "AXWindow"}]}}],
      "rules": [{"on": {"at": 1}, "do": [{"close": "w"}]}, {"on": {"at": 2}, "do": [{"hang": 10}]}]})");
  const Element app = createApplication(7);
  const Element w = child(app, 0, "AXWindows");
  EXPECT_EQ(now(), 100'000);
  EXPECT_EQ(attributeNames(w).names, std::vector<std::string>{"AXRole"});
  EXPECT_EQ(now(), 200'000) << "the latency";
  platform::sleep(1 * s - now());
  EXPECT_EQ(attributeNames(w).error, error::invalidElement);
  EXPECT_EQ(actionNames(w).error, error::invalidElement);
  EXPECT_TRUE(actionNames(w).names.empty());
  platform::sleep(2 * s - now());
  setMessagingTimeout(app, 1.0f);
  const std::int64_t start = now();
  EXPECT_EQ(actionNames(app).error, error::cannotComplete);
  EXPECT_EQ(now(), start + 1 * s) << "the element's messaging timeout";
  EXPECT_EQ(attributeNames(Element{}).error, error::illegalArgument);
  EXPECT_EQ(attributeNames(createApplication(99)).error, error::cannotComplete) << "a pid no app has";
}

TEST(Identity, HashAgreesWithSame) {
  const Element app = desktop(R"({"AXChildren": [{"id": "a"}, {"id": "b"}, {"ref": "a"}]})");
  EXPECT_EQ(platform::hash(child(app, 0)), platform::hash(child(app, 2)));
  EXPECT_NE(platform::hash(child(app, 0)), platform::hash(child(app, 1)));
  EXPECT_EQ(platform::hash(createApplication(99)), platform::hash(createApplication(99)));
  EXPECT_NE(platform::hash(createApplication(99)), platform::hash(createApplication(98)));
}

TEST(Apps, WorkspaceListsAppsInOrder) {
  load(R"({"apps": [{"bundle": "com.apple.finder", "pid": 101}, {"bundle": null, "pid": 5},
                    {"pid": 4242, "bundle": "com.adobe.PremierePro.25"}]})");
  const auto apps = runningApplications();
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(bundleIdentifier(apps[0]), "com.apple.finder");
  EXPECT_EQ(bundleIdentifier(apps[1]), std::nullopt);
  EXPECT_EQ(processIdentifier(apps[2]), 4242);
  // A pid that no app has: created, but never answers.
  EXPECT_EQ(code(createApplication(999), "AXRole"), error::cannotComplete);
}

TEST(Order, OfTheOutcomesOfARead) {
  // w is closed at 1 s; from 2 s the app hangs far past any timeout.
  const char* ui = R"({"AXWindows": [{"id": "w", "AXRole": "AXWindow", "AXError": {"error": -25210},
      "AXNone": {"none": true}}]})";
  const char* rules = R"([
      {"on": {"at": 0}, "do": [{"fail": "w", "attr": "AXMissing", "code": -25211, "for": 10},
                               {"fail": "w", "attr": "AXRole", "code": -25212, "for": 10}]},
      {"on": {"at": 1}, "do": [{"close": "w"}]},
      {"on": {"at": 2}, "do": [{"hang": 100}]}])";
  const Element w = child(desktop(ui, rules), 0, "AXWindows");
  EXPECT_EQ(code(w, "AXRole"), -25212) << "a fail comes before the value";
  EXPECT_EQ(code(w, "AXMissing"), -25211) << "a fail comes before a missing attribute";
  EXPECT_EQ(code(w, "AXOther"), error::attributeUnsupported);
  EXPECT_EQ(code(w, "AXError"), -25210);
  EXPECT_EQ(code(w, "AXNone"), error::success);
  platform::sleep(1 * s);
  EXPECT_EQ(code(w, "AXRole"), error::invalidElement) << "gone comes before a fail";
  platform::sleep(1 * s);
  EXPECT_EQ(code(w, "AXRole"), error::cannotComplete) << "a hang comes before gone";
}

TEST(Order, OfTheOutcomesOfAnAction) {
  const char* ui = R"({"AXWindows": [{"id": "w", "actions": ["AXRaise"]}]})";
  const char* rules = R"([{"on": {"at": 1}, "do": [{"close": "w"}]}, {"on": {"at": 2}, "do": [{"hang": 100}]}])";
  const Element w = child(desktop(ui, rules), 0, "AXWindows");
  EXPECT_EQ(performAction(w, "AXRaise"), error::success);
  EXPECT_EQ(performAction(w, "AXPress"), error::actionUnsupported);
  platform::sleep(1 * s);
  EXPECT_EQ(performAction(w, "AXPress"), error::invalidElement);
  platform::sleep(1 * s);
  EXPECT_EQ(performAction(w, "AXPress"), error::cannotComplete);
  EXPECT_EQ(actions(), (std::vector<std::string>{"press w failed", "press w failed", "press w failed"}));
  EXPECT_EQ(sim::counts().actions, 4);
}

struct HangCase {
  const char* name;
  const char* rules;  // the hang starts at 1 s, when the read starts
  float appTimeout;   // 0: left at the default
  bool onChild;
  int error;
  std::int64_t endsAt;
};

TEST(Hang, WaitsForTheEndOrFailsAtTheMessagingTimeout) {
  const HangCase cases[] = {
      {"short hang: waits, then the latency", R"([{"on": {"at": 1}, "do": [{"hang": 2}]}])", 0, false, 0, 3'100'000},
      {"hang ending at the timeout still waits", R"([{"on": {"at": 1}, "do": [{"hang": 6}]}])", 0, false, 0, 7'100'000},
      {"long hang: fails at exactly 6 s, no latency", R"([{"on": {"at": 1}, "do": [{"hang": 10}]}])", 0, false,
       error::cannotComplete, 7 * s},
      {"hang extended meanwhile, still in time",
       R"([{"on": {"at": 1}, "do": [{"hang": 2}]}, {"on": {"at": 2}, "do": [{"hang": 4}]}])", 0, false, 0, 6'100'000},
      {"hang extended meanwhile past the timeout",
       R"([{"on": {"at": 1}, "do": [{"hang": 2}]}, {"on": {"at": 2}, "do": [{"hang": 6}]}])", 0, false,
       error::cannotComplete, 7 * s},
      {"a shorter hang does not shorten it",
       R"([{"on": {"at": 1}, "do": [{"hang": 5}]}, {"on": {"at": 2}, "do": [{"hang": 1}]}])", 0, false, 0, 6'100'000},
      {"timeout set on the app element", R"([{"on": {"at": 1}, "do": [{"hang": 4}]}])", 3, false, error::cannotComplete,
       4 * s},
      {"its children keep 6 s", R"([{"on": {"at": 1}, "do": [{"hang": 4}]}])", 3, true, 0, 5'100'000},
      {"a timeout past the clock's end waits for any hang", R"([{"on": {"at": 1}, "do": [{"hang": 2e12}]}])", 1e13f,
       false, 0, 1 * s + 2'000'000'000'000 * s + 100'000},
  };
  for (const HangCase& c : cases) {
    load(
        R"({"latency": 0.1, "apps": [{"pid": 7, "ui": {"AXRole": "AXApplication", "AXChildren": [{"AXRole": "AXGroup"}]}}],
        "rules": )" +
        std::string(c.rules) + "}");
    const Element app = createApplication(7);
    if (c.appTimeout > 0) setMessagingTimeout(app, c.appTimeout);
    const Element target = c.onChild ? child(app, 0) : app;
    platform::sleep(1 * s - now());
    ASSERT_EQ(now(), 1 * s) << c.name;
    EXPECT_EQ(code(target, "AXRole"), c.error) << c.name;
    EXPECT_EQ(now(), c.endsAt) << c.name;
  }
}

TEST(Hang, CallsWithoutTimeAreNeverHeldUp) {
  load(R"({"latency": 0.25, "apps": [{"pid": 7, "ui": {"AXRole": "AXApplication"}}],
      "rules": [{"on": {"at": 0}, "do": [{"hang": 100}]}]})");
  const Element app = createApplication(7);
  const auto apps = runningApplications();
  EXPECT_TRUE(isTrusted(false));
  EXPECT_TRUE(activate(apps[0], activateIgnoringOtherApps));
  EXPECT_TRUE(postKey(7, 36, true, std::nullopt));
  EXPECT_TRUE(same(app, app));
  EXPECT_EQ(now(), 0);
  EXPECT_EQ(setMessagingTimeout(app, 3.0f), error::success);
  EXPECT_EQ(now(), 250'000) << "only the latency";
}

// The loader lets through times the clock cannot add up forever; it must
// stop at the end of what it counts rather than wrap or break there.
TEST(Clock, StopsAtTheEndOfTimeInsteadOfWrapping) {
  constexpr std::int64_t end = std::numeric_limits<std::int64_t>::max();
  Element app = desktop(R"({"AXRole": "AXApplication"})");
  platform::sleep(end);
  EXPECT_EQ(now(), end);
  EXPECT_EQ(text(app, "AXRole"), "AXApplication");
  app = desktop(R"({"AXRole": "AXApplication"})", "[]", R"("latency": 1e12,)");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(text(app, "AXRole"), "AXApplication");
  EXPECT_EQ(now(), end);
  // A scenario's "forever": longer than the clock counts.
  app = desktop(R"({"AXRole": "AXApplication"})", R"([{"on": {"at": 0}, "do": [{"hang": 1e300}]}])");
  EXPECT_EQ(code(app, "AXRole"), error::cannotComplete);
  EXPECT_EQ(now(), 6 * s);
}

TEST(Owner, IsTheAppAnElementWasReadFrom) {
  // Node x is defined under app 1 and also reached from app 2; only app 1 hangs.
  load(R"({"apps": [
      {"pid": 1, "ui": {"AXChildren": [{"id": "x", "AXRole": "X"}]}},
      {"pid": 2, "ui": {"AXChildren": [{"ref": "x"}]}}],
    "rules": [{"on": {"at": 1}, "do": [{"hang": 100, "app": 1}]},
              {"on": {"press": "x"}, "do": [{"open": {"id": "w", "AXRole": "AXWindow"}}]}]})");
  const Element viaOne = child(createApplication(1), 0);
  const Element viaTwo = child(createApplication(2), 0);
  EXPECT_TRUE(same(viaOne, viaTwo));
  EXPECT_EQ(performAction(viaTwo, "AXPress"), error::success);
  EXPECT_EQ(code(createApplication(1), "AXWindows"), error::attributeUnsupported);
  EXPECT_EQ(text(child(createApplication(2), 0, "AXWindows"), "AXRole"), "AXWindow") << "opened in the presser's app";
  platform::sleep(1 * s);
  EXPECT_EQ(code(viaTwo, "AXRole"), error::success);
  EXPECT_EQ(now(), 1 * s);
  EXPECT_EQ(code(viaOne, "AXRole"), error::cannotComplete);
  EXPECT_EQ(now(), 7 * s);
}

TEST(Owner, AnOpenedWindowBelongsToTheAppItWasOpenedIn) {
  // w is reachable from app 1 through a ref, but opened in app 2, which hangs.
  load(R"({"apps": [{"pid": 1, "ui": {"AXChildren": [{"id": "b"}, {"ref": "w"}]}}, {"pid": 2, "ui": {}}],
    "rules": [{"on": {"press": "b"}, "do": [{"open": {"id": "w", "AXChildren": [{"AXRole": "AXButton"}]}, "app": 2}]},
              {"on": {"at": 1}, "do": [{"hang": 100, "app": 2}]}]})");
  const Element app = createApplication(1);
  const Element w = child(app, 1);
  EXPECT_EQ(code(w, "AXChildren"), error::success) << "not opened yet: app 1's";
  performAction(child(app, 0), "AXPress");
  const Element button = child(w, 0);
  platform::sleep(1 * s);
  EXPECT_EQ(code(button, "AXRole"), error::cannotComplete);
  EXPECT_EQ(now(), 7 * s);
  EXPECT_EQ(code(child(app, 1), "AXRole"), error::cannotComplete);
}

TEST(Gone, ClosingAWindowRemovesItAndEverythingBelowIt) {
  const Element app = desktop(R"({"AXWindows": [{"id": "main", "AXRole": "AXWindow"},
      {"id": "w", "AXRole": "AXWindow", "AXDefaultButton": {"ref": "outside"},
       "AXChildren": [{"id": "group", "AXRole": "AXGroup", "AXChildren": [{"ref": "shared"}]}]}],
    "AXChildren": [{"id": "outside", "AXRole": "AXButton"}, {"id": "shared", "AXRole": "AXButton"}]})",
                              R"([{"on": {"at": 1}, "do": [{"close": "w"}]},
      {"on": {"at": 2}, "do": [{"set": "group", "attr": "AXChildren", "value": []}]},
      {"on": {"at": 3}, "do": [{"open": {"ref": "w"}}, {"open": {"ref": "w"}}]}])");
  const Element w = child(app, 1, "AXWindows");
  const Element group = child(w, 0);
  const Element shared = child(group, 0);
  const Element outside = element(w, "AXDefaultButton");
  platform::sleep(1 * s);
  EXPECT_EQ(code(w, "AXRole"), error::invalidElement);
  EXPECT_EQ(code(group, "AXRole"), error::invalidElement);
  EXPECT_EQ(code(shared, "AXRole"), error::invalidElement) << "through a ref in AXChildren";
  EXPECT_EQ(code(child(app, 1), "AXRole"), error::invalidElement) << "however it is reached";
  EXPECT_EQ(code(outside, "AXRole"), error::success) << "other attributes do not spread goneness";
  EXPECT_EQ(std::get<Values>(copyAttribute(app, "AXWindows").value.data).size(), 1u);
  platform::sleep(1 * s);
  EXPECT_EQ(code(shared, "AXRole"), error::success) << "no longer below the closed window";
  EXPECT_EQ(code(group, "AXRole"), error::invalidElement);
  platform::sleep(1 * s);
  EXPECT_EQ(std::get<Values>(copyAttribute(app, "AXWindows").value.data).size(), 2u) << "opened once";
  EXPECT_TRUE(same(child(app, 1, "AXWindows"), w));
  EXPECT_EQ(code(w, "AXRole"), error::success) << "the old handle works again";
  EXPECT_EQ(code(group, "AXRole"), error::success);
  EXPECT_EQ(attributeNames(w).names, (std::vector<std::string>{"AXRole", "AXDefaultButton", "AXChildren"}))
      << "closed and opened again, the window is as it was";
}

TEST(Gone, CloseRemovesTheWindowFromEveryApp) {
  load(R"({"apps": [{"pid": 1, "ui": {"AXWindows": [{"id": "w"}]}}, {"pid": 2, "ui": {"AXWindows": [{"ref": "w"}]}},
      {"pid": 3, "ui": {"AXWindows": {"error": -25204}}}],
    "rules": [{"on": {"at": 0}, "do": [{"close": "w"}, {"open": {"id": "x"}, "app": 3}]}]})");
  EXPECT_TRUE(std::get<Values>(copyAttribute(createApplication(1), "AXWindows").value.data).empty());
  EXPECT_TRUE(std::get<Values>(copyAttribute(createApplication(2), "AXWindows").value.data).empty());
  EXPECT_EQ(std::get<Values>(copyAttribute(createApplication(3), "AXWindows").value.data).size(), 1u)
      << "a window list that was not an array is made anew";
}

TEST(Rules, ConditionsAreJudgedBeforeAnyEffectOfTheTrigger) {
  const Element app = desktop(R"({"id": "app", "AXValue": 0, "AXChildren": [{"id": "b", "AXRole": "AXButton"}]})",
                              R"([
      {"on": {"press": "b"}, "if": [{"id": "app", "attr": "AXValue", "is": 0}], "do": [{"set": "app", "attr": "AXValue", "value": 1}]},
      {"on": {"press": "b"}, "if": [{"id": "app", "attr": "AXValue", "is": 0}], "do": [{"set": "app", "attr": "AXTitle", "value": "second"}]},
      {"on": {"press": "b"}, "if": [{"id": "app", "attr": "AXValue", "is": 1}], "times": 1, "do": [{"set": "app", "attr": "AXHelp", "value": "once"}]},
      {"on": {"press": "b"}, "if": [{"id": "app", "attr": "AXValue", "is": 1}], "do": [{"set": "app", "attr": "AXValue", "value": 2}]}])");
  const Element b = child(app, 0);
  ASSERT_EQ(performAction(b, "AXPress"), error::success);
  EXPECT_EQ(std::get<std::int64_t>(copyAttribute(app, "AXValue").value.data), 1);
  EXPECT_EQ(text(app, "AXTitle"), "second") << "judged on the state at the trigger";
  EXPECT_EQ(code(app, "AXHelp"), error::attributeUnsupported) << "a rule whose condition failed did not fire";
  performAction(b, "AXPress");
  EXPECT_EQ(text(app, "AXHelp"), "once");
  EXPECT_EQ(std::get<std::int64_t>(copyAttribute(app, "AXValue").value.data), 2);
}

TEST(Rules, TimesCountsFirings) {
  const Element app = desktop(R"({"id": "app", "AXValue": 0, "AXChildren": [{"id": "b"}]})", R"([
      {"on": {"press": "b"}, "times": 2, "do": [{"set": "app", "attr": "AXValue", "value": 1}]},
      {"on": {"press": "b"}, "times": 0, "do": [{"set": "app", "attr": "AXTitle", "value": "never"}]},
      {"on": {"press": "b"}, "do": [{"set": "app", "attr": "AXValue", "value": 5}]},
      {"on": {"press": "b"}, "if": [{"id": "app", "attr": "AXValue", "is": 5}], "times": 2, "do": [{"set": "app", "attr": "AXValue", "value": 0}]}])");
  const Element b = child(app, 0);
  std::vector<std::int64_t> seen;
  for (int i = 0; i < 5; ++i) {
    performAction(b, "AXPress");
    seen.push_back(std::get<std::int64_t>(copyAttribute(app, "AXValue").value.data));
  }
  // The last rule is triggered five times but fires only at presses 2 and 4,
  // when the value was 5 at the trigger; the first rule stops after two.
  EXPECT_EQ(seen, (std::vector<std::int64_t>{5, 0, 5, 0, 5}));
  EXPECT_EQ(code(app, "AXTitle"), error::attributeUnsupported);
}

TEST(Rules, ConditionsCompareKindAndValue) {
  struct Case {
    const char* stored;
    const char* is;
    bool holds;
  };
  const Case cases[] = {
      {"1", "1", true},
      {"1", "1.0", false},
      {"1", "true", false},
      {"1.0", "1.0", true},
      {"true", "true", true},
      {R"("a")", R"("a")", true},
      {R"("a")", R"("A")", false},
      {R"({"ref": "b"})", R"({"ref": "b"})", true},
      {R"({"ref": "b"})", R"({"ref": "app"})", false},
      {R"({"none": true})", R"({"none": true})", true},
      {R"([1, "x"])", R"([1, "x"])", true},
      {R"([1, "x"])", R"([1])", false},
      {R"({"error": -25204})", R"({"error": -25204})", true},
      {R"({"opaque": "p"})", R"({"opaque": "p"})", true},
  };
  for (const Case& c : cases) {
    const Element app =
        desktop(std::string(R"({"id": "app", "AXValue": )") + c.stored + R"(, "AXChildren": [{"id": "b"}]})",
                std::string(R"([{"on": {"press": "b"}, "if": [{"id": "app", "attr": "AXValue", "is": )") + c.is +
                    R"(}], "do": [{"set": "app", "attr": "AXTitle", "value": "fired"}]}])");
    performAction(child(app, 0), "AXPress");
    EXPECT_EQ(code(app, "AXTitle") == error::success, c.holds) << c.stored << " is " << c.is;
  }
  // The stored value counts, not a running fail.
  const Element app =
      desktop(R"({"id": "app", "AXValue": 1, "AXChildren": [{"id": "b"}]})",
              R"([{"on": {"at": 0}, "do": [{"fail": "app", "attr": "AXValue", "code": -25204, "for": 9}]},
      {"on": {"press": "b"}, "if": [{"id": "app", "attr": "AXValue", "is": 1}], "do": [{"set": "app", "attr": "AXTitle", "value": "fired"}]}])");
  performAction(child(app, 0), "AXPress");
  EXPECT_EQ(text(app, "AXTitle"), "fired");
}

TEST(Rules, AfterAppliesWhenTheClockGetsThere) {
  const Element app =
      desktop(R"({"id": "app", "AXChildren": [{"id": "b"}]})",
              R"([{"on": {"press": "b"}, "after": 0.5, "do": [{"set": "app", "attr": "AXTitle", "value": "late"}]},
      {"on": {"press": "b"}, "do": [{"set": "app", "attr": "AXHelp", "value": "at once"}]}])");
  performAction(child(app, 0), "AXPress");
  EXPECT_EQ(text(app, "AXHelp"), "at once") << "before the press returns";
  platform::sleep(499'999);
  EXPECT_EQ(code(app, "AXTitle"), error::attributeUnsupported);
  platform::sleep(1);
  EXPECT_EQ(text(app, "AXTitle"), "late");
}

TEST(Rules, OrderAtOneInstant) {
  // Rule order is the reverse of scheduling order, so the two cannot be confused.
  const Element app = desktop(R"({"id": "app", "AXChildren": [{"id": "p1"}, {"id": "p2"}]})", R"([
      {"on": {"press": "p2"}, "after": 0.5, "do": [{"set": "app", "attr": "AXTitle", "value": "p2"}]},
      {"on": {"press": "p1"}, "after": 1, "do": [{"set": "app", "attr": "AXTitle", "value": "p1"}]},
      {"on": {"press": "p1"}, "after": 1, "do": [{"set": "app", "attr": "AXHelp", "value": "scheduled"}]},
      {"on": {"at": 1}, "do": [{"set": "app", "attr": "AXHelp", "value": "at"}]},
      {"on": {"at": 1}, "if": [{"id": "app", "attr": "AXHelp", "is": "at"}], "do": [{"set": "app", "attr": "AXDescription", "value": "saw at"}]},
      {"on": {"at": 0}, "do": [{"set": "app", "attr": "AXValue", "value": 0}]}])");
  EXPECT_EQ(std::get<std::int64_t>(copyAttribute(app, "AXValue").value.data), 0) << "at 0 fires before the first call";
  const Element p1 = child(app, 0);
  const Element p2 = child(app, 1);
  performAction(p1, "AXPress");
  platform::sleep(500'000);
  performAction(p2, "AXPress");
  platform::sleep(500'000);
  EXPECT_EQ(text(app, "AXTitle"), "p2") << "effects due at one instant apply in scheduling order";
  EXPECT_EQ(text(app, "AXHelp"), "scheduled") << "at rules fire before effects scheduled for that instant";
  EXPECT_EQ(code(app, "AXDescription"), error::attributeUnsupported) << "rules of one at fire together";
}

TEST(Rules, FailLastsItsTimeJudgedAtTheEndOfTheCall) {
  const Element app = desktop(R"({"id": "app", "AXTitle": "t"})", R"([
      {"on": {"at": 1}, "do": [{"fail": "app", "attr": "AXTitle", "code": -25204, "for": 0.5}]},
      {"on": {"at": 1.2}, "do": [{"fail": "app", "attr": "AXTitle", "code": -25212, "for": 0.2}]}])",
                              R"("latency": 0.1,)");
  platform::sleep(1 * s - now());
  EXPECT_EQ(code(app, "AXTitle"), -25204);  // 1.0 to 1.1
  EXPECT_EQ(code(app, "AXTitle"), -25212);  // 1.1 to 1.2: the second fail replaced the first
  EXPECT_EQ(code(app, "AXTitle"), -25212);  // answered at 1.3
  EXPECT_EQ(code(app, "AXTitle"), error::success) << "answered at 1.4, the end of the replacing fail";
  EXPECT_EQ(now(), 1'400'000);
}

TEST(Keys, TriggerByCodeShiftAndPid) {
  struct Case {
    const char* trigger;
    std::uint16_t code;
    std::int32_t pid;
    std::optional<std::uint64_t> flags;
    bool down;
    bool fires;
  };
  const Case cases[] = {
      {R"({"key": 36})", 36, 7, std::nullopt, true, true},
      {R"({"key": 36})", 36, 7, shiftFlag, true, true},
      {R"({"key": 36})", 36, 7, std::nullopt, false, false},
      {R"({"key": 36})", 36, 5, std::nullopt, true, false},  // no app has pid 5
      {R"({"key": 53})", 36, 7, std::nullopt, true, false},
      {R"({"key": 36, "shift": true})", 36, 7, shiftFlag, true, true},
      {R"({"key": 36, "shift": true})", 36, 7, std::nullopt, true, false},
      {R"({"key": 36, "shift": true})", 36, 7, shiftFlag | 1, true, false},
      {R"({"key": 36, "shift": false})", 36, 7, std::nullopt, true, true},
      {R"({"key": 36, "shift": false})", 36, 7, 0, true, false},
      {R"({"key": 36, "pid": 7})", 36, 7, std::nullopt, true, true},
      {R"({"key": 36, "pid": 8})", 36, 7, std::nullopt, true, false},
      {R"({"key": 36, "pid": 5})", 36, 5, std::nullopt, true, false},  // keys to a pid that is no app
  };
  for (const Case& c : cases) {
    load(std::string(R"({"apps": [{"pid": 8}, {"pid": 7, "ui": {"id": "app"}}], "rules": [{"on": )") + c.trigger +
         R"(, "do": [{"set": "app", "attr": "AXTitle", "value": "fired"}]}]})");
    postKey(c.pid, c.code, c.down, c.flags);
    EXPECT_EQ(code(createApplication(7), "AXTitle") == error::success, c.fires)
        << c.trigger << " pid " << c.pid << " down " << c.down << " flags " << c.flags.value_or(999);
  }
}

TEST(Keys, OpenAndHangGoToTheAppOfTheKey) {
  const std::string desktop =
      R"({"apps": [{"pid": 1}, {"pid": 2, "ui": {"AXRole": "AXApplication"}}, {"pid": 3, "ui": {"AXRole": "AXApplication"}}],
    "rules": [{"on": {"key": 36}, "do": [{"open": {"id": "w", "AXRole": "AXWindow"}}, {"hang": 1}]},
              {"on": {"at": 0}, "do": [{"open": {"id": "first"}}]}]})";
  // To the first app, which has no ui of its own to be the first with one.
  load(desktop);
  postKey(1, 36, true, std::nullopt);
  EXPECT_EQ(text(child(createApplication(1), 0, "AXWindows"), "AXRole"), "AXWindow");
  EXPECT_EQ(now(), 1 * s) << "app 1 hung";

  load(desktop);
  postKey(3, 36, true, std::nullopt);
  EXPECT_EQ(code(createApplication(1), "AXWindows"), error::attributeUnsupported);
  EXPECT_EQ(std::get<Values>(copyAttribute(createApplication(2), "AXWindows").value.data).size(), 1u)
      << "an at rule opens in the first app with a ui";
  EXPECT_EQ(now(), 0);
  EXPECT_EQ(text(child(createApplication(3), 0, "AXWindows"), "AXRole"), "AXWindow");
  EXPECT_EQ(now(), 1 * s) << "app 3 hung";
}

struct StallCase {
  const char* name;
  const char* rules;
  float buttonTimeout;  // 0: left at the default
  int error;
  std::int64_t endsAt;
  bool performed = true;
};

// A press answered from inside a modal loop: performed, its rules fired, but
// answered only at the pressed element's messaging timeout, and failed.
TEST(Stall, AnswersAtThePressedElementsTimeoutAndFails) {
  const char* opens =
      R"([{"on": {"press": "b"}, "stall": true, "do": [{"set": "app", "attr": "AXTitle", "value": "done"}]}])";
  const StallCase cases[] = {
      {"the default timeout, 6 s after the call started", opens, 0, error::cannotComplete, 7 * s},
      {"the button's own timeout", opens, 2, error::cannotComplete, 3 * s},
      {"a timeout shorter than the call: answered when it ends", opens, 0.05f, error::cannotComplete, 1'100'000},
      {"a hang first: still the timeout from the start",
       R"([{"on": {"at": 1}, "do": [{"hang": 2}]}, {"on": {"press": "b"}, "stall": true, "do": [{"set": "app", "attr": "AXTitle", "value": "done"}]}])",
       0, error::cannotComplete, 7 * s},
      {"a hang past the timeout: never pressed, no stall",
       R"([{"on": {"at": 1}, "do": [{"hang": 9}]}, {"on": {"press": "b"}, "stall": true, "do": [{"set": "app", "attr": "AXTitle", "value": "done"}]}])",
       0, error::cannotComplete, 7 * s, false},
      {"an unmet condition: no stall",
       R"([{"on": {"press": "b"}, "if": [{"id": "app", "attr": "AXValue", "is": 1}], "stall": true, "do": []}, {"on": {"press": "b"}, "do": [{"set": "app", "attr": "AXTitle", "value": "done"}]}])",
       0, error::success, 1'100'000},
      {"times used up: no stall",
       R"([{"on": {"press": "b"}, "times": 0, "stall": true, "do": []}, {"on": {"press": "b"}, "do": [{"set": "app", "attr": "AXTitle", "value": "done"}]}])",
       0, error::success, 1'100'000},
      {"stall false",
       R"([{"on": {"press": "b"}, "stall": false, "do": [{"set": "app", "attr": "AXTitle", "value": "done"}]}])", 0,
       error::success, 1'100'000},
  };
  for (const StallCase& c : cases) {
    const Element app = desktop(R"({"id": "app", "AXValue": 0, "AXChildren": [{"id": "b", "AXRole": "AXButton"}]})",
                                c.rules, R"("latency": 0.1,)");
    setMessagingTimeout(app, 0.5f);  // the app element's timeout is not the button's
    const Element b = child(app, 0);
    if (c.buttonTimeout > 0) setMessagingTimeout(b, c.buttonTimeout);
    platform::sleep(1 * s - now());
    EXPECT_EQ(performAction(b, "AXPress"), c.error) << c.name;
    EXPECT_EQ(now(), c.endsAt) << c.name;
    EXPECT_EQ(code(app, "AXTitle") == error::success, c.performed) << c.name;
    EXPECT_EQ(actions().back(), c.error == error::success ? "press b" : "press b failed") << c.name;
  }
}

TEST(Stall, EffectsDueMeanwhileTakePlaceWhileTheCallWaits) {
  const Element app = desktop(R"({"id": "app", "AXWindows": [], "AXChildren": [{"id": "ok", "AXRole": "AXButton"}]})",
                              R"([
      {"on": {"press": "ok"}, "stall": true, "do": [{"open": {"id": "progress", "AXRole": "AXWindow"}}]},
      {"on": {"press": "ok"}, "after": 2, "do": [{"close": "progress"}, {"open": {"id": "alert", "AXTitle": "alert"}}]},
      {"on": {"at": 3}, "do": [{"set": "app", "attr": "AXTitle", "value": "at 3"}]}])");
  const Element ok = child(app, 0);
  EXPECT_EQ(performAction(ok, "AXPress"), error::cannotComplete);
  EXPECT_EQ(now(), 6 * s);
  EXPECT_EQ(text(child(app, 0, "AXWindows"), "AXTitle"), "alert") << "the progress gave way to the alert";
  EXPECT_EQ(std::get<Values>(copyAttribute(app, "AXWindows").value.data).size(), 1u);
  EXPECT_EQ(text(app, "AXTitle"), "at 3");
  EXPECT_EQ(actions(), std::vector<std::string>{"press ok failed"});
  EXPECT_EQ(sim::counts().actions, 1);
  // The second press stalls again: a stall rule has no limit of its own.
  EXPECT_EQ(performAction(ok, "AXPress"), error::cannotComplete);
  EXPECT_EQ(now(), 12 * s);
}

TEST(Stall, EndsAtTheEndOfTheClock) {
  constexpr std::int64_t end = std::numeric_limits<std::int64_t>::max();
  const Element app = desktop(R"({"id": "app", "AXChildren": [{"id": "b", "AXRole": "AXButton"}]})", R"([
      {"on": {"press": "b"}, "stall": true, "do": []},
      {"on": {"press": "b"}, "after": 3, "do": [{"set": "app", "attr": "AXTitle", "value": "at the end"}]}])");
  const Element b = child(app, 0);
  platform::sleep(end - 3 * s);
  EXPECT_EQ(performAction(b, "AXPress"), error::cannotComplete);
  EXPECT_EQ(now(), end);
  EXPECT_EQ(code(app, "AXTitle"), error::attributeUnsupported) << "what is due exactly at the end never takes place";
}

TEST(ActionLines, NamesAndNumbers) {
  load(R"({"latency": 0.5, "apps": [{"pid": 1}, {"pid": 7, "ui": {"AXChildren": [
      {"id": "ok", "AXTitle": "OK"}, {"AXTitle": "Cancel", "AXRole": "AXButton"}, {"id": "", "AXRole": "AXButton"}, {},
      {"AXTitle": {"error": -25204}, "AXRole": "AXCheckBox"}]}}]})");
  isTrusted(true);
  isTrusted(false);
  const Element app = createApplication(7);
  setMessagingTimeout(app, 3.0f);
  setMessagingTimeout(app, 0.25f);
  const Element ok = child(app, 0);
  setMessagingTimeout(ok, 1.0f);  // not an application element: no line
  activate(runningApplications()[1], 2);
  for (size_t i = 0; i < 5; ++i) performAction(child(app, i), "AXPress");
  performAction(ok, "AXCancel");
  copyAttribute(ok, "AXNothing");
  performAction(Element{}, "AXPress");
  postKey(7, 36, true, std::nullopt);
  postKey(7, 36, false, std::nullopt);
  postKey(7, 20, true, shiftFlag);
  postKey(7, 20, false, shiftFlag);
  postKey(7, 20, true, 0);
  EXPECT_EQ(actions(),
            (std::vector<std::string>{"trust prompt", "trust", "timeout 7 3", "timeout 7 0.25", "activate 7 2",
                                      "press ok", "press \"Cancel\"", "press AXButton", "press ?", "press AXCheckBox",
                                      "press ? failed", "key 7 36 down", "key 7 36 up", "key 7 20 down shift",
                                      "key 7 20 up shift", "key 7 20 down"}));
  const sim::Counts n = sim::counts();
  EXPECT_EQ(n.reads, 7);  // six children read and the failed one
  EXPECT_EQ(n.actions, 7);
  EXPECT_EQ(n.keys, 5);
  // 3 timeouts, 7 reads and 6 actions take the latency, 0.5 s each.
  EXPECT_EQ(sim::statsLine(), "stats reads=7 actions=7 keys=5 elapsed=8");
  platform::sleep(1);
  EXPECT_EQ(sim::statsLine(), "stats reads=7 actions=7 keys=5 elapsed=8.000001");
}

}  // namespace

#include "clapper/run.h"

#include <algorithm>

#include "ax/actions.h"
#include "ax/tree.h"
#include "clapper/failures.h"
#include "clapper/first.h"
#include "clapper/focus.h"
#include "clapper/menu.h"
#include "clapper/monitor.h"
#include "clapper/premiere.h"
#include "clapper/report.h"
#include "clapper/shortcut.h"
#include "clapper/windows.h"

namespace clapper {

namespace {

// The phases of a run, in its order; each may end it through finish.

void checkTrust() {
  state.trusted = platform::isTrusted(true);
  if (!state.trusted) finish(notTrusted);
}

void locatePremiere() {
  std::optional<platform::Application> premiere;
  for (const platform::Application& candidate : platform::runningApplications()) {
    if (platform::bundleIdentifier(candidate).value_or("").starts_with(premierePrefix)) {
      premiere = candidate;
      break;
    }
  }
  if (!premiere) finish(noPremiere);
  state.pid = platform::processIdentifier(*premiere);
  state.app = platform::createApplication(state.pid);
  platform::setMessagingTimeout(state.app, messagingTimeout);
  platform::activate(*premiere, platform::activateIgnoringOtherApps);
  log("premiere " + platform::bundleIdentifier(*premiere).value_or("") + " pid " + std::to_string(state.pid));
}

// Compiles syncTitle, finds the Synchronize item and takes the snapshot of windows.
Element lookupSync() {
  state.syncTitle = compile(syncPattern);
  Element syncItem = findSync();
  if (!syncItem) finish(noSynchronize);
  state.before = ax::elementSet(ax::windows(state.app));
  return syncItem;
}

// Reads the options; returns whether the run is deselect-only.
bool readOptions(const std::vector<std::string>& args) {
  state.sequence = args.empty() ? "" : args.front();
  bool deselect = false;
  state.selectAll = false;
  for (const std::string& arg : args) {
    if (arg == "--select-all") state.selectAll = true;
    if (arg == "--deselect-only") deselect = true;
  }
  state.focusKeySent = false;
  return deselect;
}

[[noreturn]] void deselectOnly() {
  Element item = shortcut(true);
  if (!item) finish(noDeselectAll);
  if (!ax::enabled(item)) focusTimeline();
  if (ax::wait(deselectEnableWait, [&] { return ax::enabled(item); })) {
    log("deselect " + ax::title(item));
    ax::press(item);
  } else {
    log("nothing selected");
  }
  finish(true);
}

void selectAllFirst() {
  focusTimeline();
  Element item = shortcut(false);
  if (!item) finish(noSelectAll);
  log("select all " + ax::title(item));
  ax::press(item);
  platform::sleep(afterSelectAll);
}

void openDialog(Element& syncItem) {
  state.box = {};
  for (int attempt = 0; attempt < openAttempts; ++attempt) {
    std::int64_t enableTime = firstEnableWait;
    if (attempt > 0) {
      focusTimeline();
      enableTime = laterEnableWait;
    }
    bool ready = ax::wait(enableTime, [&] {
      Element fresh = findSync();
      return ax::enabled(fresh ? fresh : syncItem);
    });
    if (Element fresh = findSync()) syncItem = fresh;
    const std::string prefix = "attempt " + std::to_string(attempt);
    const bool last = attempt == openAttempts - 1;
    if (!ready && !last) {
      log(prefix + ": disabled");
      continue;
    }
    ax::press(syncItem);
    if (ax::wait(dialogOpenWait, [] { return bool(dialog()); })) {
      state.box = dialog();
      break;
    }
    log(prefix + ": no dialog");
  }
  if (!state.box) {
    finish(ax::enabled(syncItem) ? noDialog : syncDisabled);
  }
}

static bool isAudio(const Element& control) {
  const std::string r = ax::role(control);
  const std::vector<std::string>& roles = audioRoles();
  if (std::find(roles.begin(), roles.end(), r) == roles.end()) return false;
  return search(state.audioName, ax::label(control));
}

static bool isConfirm(const Element& control) {
  return ax::role(control) == confirmRole && sameAsAny(ax::label(control), confirmLabels());
}

// A value that says Audio is not chosen: the press did not take, or it cleared
// a check box that was checked. Confirming then synchronizes by another point.
// A value of any other kind says nothing either way.
static bool notChosen(const std::optional<ax::Value>& value) {
  if (!value) return false;
  if (const auto* b = std::get_if<bool>(&value->data)) return !*b;
  if (const auto* i = std::get_if<std::int64_t>(&value->data)) return *i != 1;
  if (const auto* d = std::get_if<double>(&value->data)) return *d != 1.0;
  return false;
}

void driveDialog() {
  log("dialog \"" + ax::title(state.box) + "\"");
  ax::describe(state.box, state.dump);
  state.audioName = compile(audioPattern);
  state.controls = ax::all(state.box, 0, 10);
  state.audio = first(state.controls, isAudio);
  if (!state.audio) {
    ax::key(state.pid, ax::escapeKey);
    finish(noAudio);
  }
  ax::press(state.audio);
  platform::sleep(afterAudio);
  std::optional<ax::Value> value = ax::attr(state.audio, "AXValue");
  log("audio value " + (value ? ax::text(*value) : std::string("?")));
  if (notChosen(value)) {
    ax::key(state.pid, ax::escapeKey);
    finish(audioNotChosen);
  }

  state.ok = first(state.controls, isConfirm);
  if (!state.ok) {
    if (std::optional<ax::Value> button = ax::attr(state.box, "AXDefaultButton")) {
      if (auto* element = std::get_if<Element>(&button->data)) state.ok = *element;
    }
  }
  if (state.ok) {
    log("ok button");
    ax::press(state.ok);
  } else {
    log("return key");
    ax::key(state.pid, ax::returnKey);
  }
  platform::sleep(afterConfirm);

  state.busy = 0;
  bool closed = ax::wait(dialogCloseWait, [] {
    std::optional<Elements> list = ax::windowList(state.app);
    if (!list) {
      ++state.busy;
      return true;
    }
    return !first(*list, [](const Element& window) { return platform::same(window, state.box); });
  });
  if (!closed) finish(dialogStays);
}

// Waits for Premiere to settle, then reports the error alert, the windows
// still open, or success after pressing Deselect All.
[[noreturn]] void complete() {
  state.alertText = "";
  state.settled = ax::wait(settleWait, settleCheck);
  if (state.busy > 0) log("busy " + std::to_string(state.busy));
  if (!state.alertText.empty()) finish(false, alertFailed, state.alertText);
  if (!state.settled) {
    for (const Element& window : ax::windows(state.app)) {
      if (!isNew(window)) continue;
      // One statement per read: C++ leaves the order in which the operands of
      // one expression are evaluated unspecified, and the reads must come in
      // the order of the line.
      const std::string role = ax::role(window);
      const std::string subrole = ax::str(window, "AXSubrole");
      const std::string title = ax::title(window);
      const bool blocks = blocking(window);
      log("still open: " + role + "/" + subrole + " \"" + title + "\" blocking=" + (blocks ? "true" : "false"));
    }
    finish(stillSyncing);
  }
  if (Element item = shortcut(true)) {
    log("deselect " + ax::title(item));
    ax::press(item);
  }
  finish(true);
}

}  // namespace

std::string run(const std::vector<std::string>& args) {
  try {
    start();
    checkTrust();
    locatePremiere();
    Element syncItem = lookupSync();
    if (readOptions(args)) deselectOnly();
    if (state.selectAll) selectAllFirst();
    openDialog(syncItem);
    driveDialog();
    complete();
  } catch (Finished& finished) {
    return std::move(finished.report);
  }
}

}  // namespace clapper

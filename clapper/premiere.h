// Premiere's fixed tables: the names it gives its commands, menus and
// buttons in its languages, and how long the run gives it to follow.
#pragma once

#include <cstdint>

#include "clapper/reads.h"
#include "clapper/text.h"

namespace clapper {

// Case-insensitive patterns: the Synchronize command, the Audio control of
// its dialog, and the words of an error alert's text (compiled once).
extern const char* const syncPattern;
extern const char* const audioPattern;
extern const char* const errorWords;
const Pattern& errorPattern();

// The tables of strings are made at their first use, not before main:
// making them allocates, and running out of memory is answered only in main.

// Exact titles, compared under canonical equivalence.
const Titles& clipMenuNames();
const Titles& windowMenuNames();
const Titles& timelinesTitles();                    // in any menu
constexpr const char* timelinePrefix = "Timeline";  // of a Timelines item in a Window menu
const Titles& confirmLabels();

// Roles of the dialog's Audio control, and of its OK button.
const std::vector<std::string>& audioRoles();
constexpr const char* confirmRole = "AXButton";

// Select All and Deselect All are told by their command key, whatever their
// titles: this character (in any case) with Command alone, or with Shift.
constexpr const char* selectAllKey = "A";
constexpr std::int64_t selectAllModifiers = 0;
constexpr std::int64_t deselectAllModifiers = 1;

// Subroles that make a window blocking by themselves (exact comparison).
const std::vector<std::string>& dialogSubroles();
// Roles that make a window blocking when found in it.
const std::vector<std::string>& progressRoles();

// Times in microseconds, as the platform's clock counts them.
// Pauses for Premiere to follow what was done:
constexpr std::int64_t afterSelectAll = 400'000;
constexpr std::int64_t afterAudio = 200'000;
constexpr std::int64_t afterConfirm = 1'000'000;
constexpr std::int64_t focusPause = 300'000;  // after a timeline press or Shift-3
// Wait limits. Their sum with the pauses, the presses answered late and one
// poll past each limit is the longest run, about 983 s: what the panel's
// child timeout of 20 minutes is set from (clapper/README.md).
// Nothing selected is no failure, and such a run waits this out whole: short.
constexpr std::int64_t deselectEnableWait = 1'500'000;
// Attempt 0 takes the item as it stands; attempts 1 and 2 first give the
// timeline the focus, and Premiere then needs time to enable the item.
constexpr std::int64_t firstEnableWait = 300'000;
constexpr std::int64_t laterEnableWait = 2'500'000;
// A press answered late has already waited out its own timeout before this
// begins, so this need not cover Premiere's modal loop.
constexpr std::int64_t dialogOpenWait = 3'000'000;
// Counted from the end of the pause that follows confirming.
constexpr std::int64_t dialogCloseWait = 5'000'000;
// The longest synchronization that a run waits out; nearly all of the bound.
constexpr std::int64_t settleWait = 900'000'000;

// In seconds, as the platform's call takes it: of every call to Premiere's
// element. Half the system's 6 s, so that a hung Premiere fails each look
// sooner and the run stays within its bound.
constexpr float messagingTimeout = 3.0f;

// The first attempt, and two after focusing the timeline.
constexpr int openAttempts = 3;

}  // namespace clapper

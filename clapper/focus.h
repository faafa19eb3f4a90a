// Giving the keyboard focus to the timeline of the run's sequence.
#pragma once

namespace clapper {

// Presses the sequence's entry in a Timelines submenu when exactly one open
// timeline has its name; else sends Shift-3, at most once per run.
void focusTimeline();

}  // namespace clapper

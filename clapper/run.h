// The Synchronize run, phase by phase; every phase may end it through finish.
#pragma once

#include <string>
#include <vector>

#include "clapper/state.h"

namespace clapper {

void start();
void checkTrust();
void locatePremiere();
// Compiles syncTitle, finds the Synchronize item and takes the snapshot of windows.
Element lookupSync();
// Reads the options; returns whether the run is deselect-only.
bool readOptions(const std::vector<std::string>& args);
[[noreturn]] void deselectOnly();
void selectAllFirst();
void openDialog(Element& syncItem);
void driveDialog();

// How the run ends: the arguments of finish.
struct Outcome {
  bool ok = true;
  std::string error;
  std::string message;
};
// Completion short of the report: waits for Premiere to settle, then takes
// the error alert, the windows still open, or presses Deselect All.
Outcome conclude();
// finish with the outcome of conclude.
[[noreturn]] void complete();

// The whole run; args are the arguments after the program path.
[[noreturn]] void run(const std::vector<std::string>& args);

}  // namespace clapper

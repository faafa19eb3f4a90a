#include <string>

#include "alert.h"
#include "launch.h"
#include "start.h"

// Fixed when built, so nothing at run time can choose the program started.
#ifndef OPENER_ENGINE_PATH
#error "OPENER_ENGINE_PATH must be set by the build"
#endif
#ifndef OPENER_OSASCRIPT_PATH
#error "OPENER_OSASCRIPT_PATH must be set by the build"
#endif
#ifndef OPENER_SITE
#error "OPENER_SITE must be set by the build"
#endif

int main() {
  opener::prepareProcess();
  const std::string engine = OPENER_ENGINE_PATH;
  const std::string title = "Ориксан за DaVinci";
  const std::string notInstalled =
      std::string("Ориксан не е инсталиран изцяло. Инсталирайте го отново от ") + OPENER_SITE + ".";

  if (opener::isExecutableFile(engine)) {
    if (auto process = opener::spawn(engine, {"--open-davinci"}, opener::Input::null)) {
      // The engine did run, so an unknown end is no missing install: no alert, and never 0.
      return opener::waitExit(*process).value_or(1);
    }
  }
  opener::alert(OPENER_OSASCRIPT_PATH, title, notInstalled);
  return 1;
}

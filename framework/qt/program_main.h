// How each of the game's programs runs its one window.
#pragma once
#include <functional>
#include <memory>

#include "framework/qt/program_window.h"

namespace qt_hooks {

// Runs the one copy of the program registered as `app_name`: when another copy already runs
// on this computer, says so on standard error and returns 1 at once, leaving STATUS as it is.
// Otherwise makes the application object (the program reads nothing from its command line: Qt
// gets the program name only), installs the window hooks, builds the window with `make_window`,
// loads it, shows it as the starting program asked (ZUN_SHOW_STATE) and runs the event loop. A
// termination request (SIGTERM, SIGINT, SIGHUP: logout, kill, a closed terminal) closes the
// window as its close box does, even during the load, so the program is not left registered as
// running. Returns the event loop's exit code.
int RunProgram(const char* program_name, const char* app_name,
               const std::function<std::unique_ptr<ProgramWindow>()>& make_window);

template <typename Window>
int RunProgram(const char* program_name, const char* app_name) {
  return RunProgram(program_name, app_name, [] { return std::make_unique<Window>(); });
}

}  // namespace qt_hooks

// How each of the game's programs runs its one window.
#pragma once
#include <functional>
#include <memory>

#include "framework/qt/program_window.h"

namespace qt_hooks {

// Makes the application object (the program reads nothing from its command line: Qt gets the
// program name only), installs the window hooks, builds the window with `make_window`, loads it,
// shows it as the starting program asked (ZUN_SHOW_STATE) and runs the event loop. A termination
// request (logout, kill) closes the window as its close box does, even during the load, so the
// program is not left registered as running, which would keep the other programs from starting
// it. Returns the event loop's exit code.
int RunProgram(const char* program_name,
               const std::function<std::unique_ptr<ProgramWindow>()>& make_window);

template <typename Window>
int RunProgram(const char* program_name) {
  return RunProgram(program_name, [] { return std::make_unique<Window>(); });
}

}  // namespace qt_hooks

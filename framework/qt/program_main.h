// How each of the game's programs runs its one window.
#pragma once
#include <functional>
#include <memory>

#include "framework/qt/program_window.h"

namespace qt_hooks {

// Answers the command line as Linux programs do: -h/--help and --version print to standard
// output and give 0, anything else is a misuse (the reason on standard error, 2); -1 when the
// program is to run. `about` says in one sentence what the program is.
int AnswerCommandLine(int argc, char** argv, const char* about);

// Runs the one copy of the program registered as `app_name`: when another copy already runs
// on this computer, says so on standard error and returns 1 at once, leaving STATUS as it is.
// Otherwise makes the application object (Qt gets the program name only: the command line has
// been answered before), installs the window hooks, builds the window with `make_window`,
// loads it, shows it as the starting program asked (ZUN_SHOW_STATE) and runs the event loop. A
// termination request (SIGTERM, SIGINT, SIGHUP: logout, kill, a closed terminal) closes the
// window as its close box does, even during the load, so the program is not left registered as
// running. With VORRIK_MARK_FIRST_EXPOSURE set, writes its value and a newline to standard output
// when the window is first exposed (for the start benchmark). Returns the event loop's exit code.
int RunProgram(const char* program_name, const char* app_name,
               const std::function<std::unique_ptr<ProgramWindow>()>& make_window);

// The main function of a game program: the command line answered, then RunProgram.
template <typename Window>
int RunProgram(int argc, char** argv, const char* app_name, const char* about) {
  int answered = AnswerCommandLine(argc, argv, about);
  if (answered >= 0) return answered;
  return RunProgram(argv[0], app_name, [] { return std::make_unique<Window>(); });
}

}  // namespace qt_hooks

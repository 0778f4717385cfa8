// VorrikMain: the game's main menu.
#include "framework/qt/program_main.h"
#include "programs/main/main_window.h"

int main(int argc, char** argv) {
  // Passes the window type, the registered app name and a description to the shared Qt runner, and
  // returns its result as the exit code.
  return qt_hooks::RunProgram<vorrik_main::MainWindow>(
      argc, argv, vorrik_main::kAppName, "VorrikMain, the main menu of the Vorrik game.");
}

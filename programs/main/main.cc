// VorrikMain: the game's main menu.
#include "framework/qt/program_main.h"
#include "programs/main/main_window.h"

int main(int, char** argv) {
  return qt_hooks::RunProgram<vorrik_main::MainWindow>(argv[0], vorrik_main::kAppName);
}

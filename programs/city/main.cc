// VorrikCity: the city-management view of the game.
#include "framework/qt/program_main.h"
#include "programs/city/city.h"
#include "programs/city/window.h"

int main(int, char** argv) {
  return qt_hooks::RunProgram<city::Window>(argv[0], city::kAppName);
}

// VorrikCity: the city-management view of the game.
#include "framework/qt/program_main.h"
#include "programs/city/city.h"
#include "programs/city/window.h"

int main(int argc, char** argv) {
  return qt_hooks::RunProgram<city::Window>(argc, argv, city::kAppName,
                                            "VorrikCity, the city view of the Vorrik game.");
}

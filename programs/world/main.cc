// VorrikWorld: the world-travel view of the game.
#include "framework/qt/program_main.h"
#include "programs/world/window.h"
#include "programs/world/world.h"

int main(int argc, char** argv) {
  return qt_hooks::RunProgram<world::Window>(
      argc, argv, world::kAppName, "VorrikWorld, the world-travel view of the Vorrik game.");
}

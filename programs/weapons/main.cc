// VorrikWeapons: the weaponsmith of the game.
#include "framework/qt/program_main.h"
#include "programs/weapons/weapons.h"
#include "programs/weapons/window.h"

int main(int argc, char** argv) {
  return qt_hooks::RunProgram<weapons::Window>(
      argc, argv, weapons::kAppName, "VorrikWeapons, the weaponsmith of the Vorrik game.");
}

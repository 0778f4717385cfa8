// VorrikCombat: the combat view of the game.
#include "framework/qt/program_main.h"
#include "programs/combat/combat.h"
#include "programs/combat/window.h"

int main(int, char** argv) {
  return qt_hooks::RunProgram<combat::Window>(argv[0], combat::kAppName);
}

// VorrikCombat: the combat view of the game.
#include "framework/qt/program_main.h"
#include "programs/combat/combat.h"
#include "programs/combat/window.h"

int main(int argc, char** argv) {
  return qt_hooks::RunProgram<combat::Window>(argc, argv, combat::kAppName,
                                              "VorrikCombat, the combat view of the Vorrik game.");
}

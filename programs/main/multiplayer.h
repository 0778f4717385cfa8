// The main menu's "Multiplayer" frame: the computers of the game and whether each is online, as
// this computer's router has heard from the broker, and the attack ordered on one of them.
#pragma once
#include <string>
#include <vector>

namespace vorrik_main {

// One line of the frame: the computer it names ("" for the line that says no broker is joined),
// and what it shows.
struct ComputerLine {
  std::string id;
  std::string text;
  bool this_computer = false;
};

// The frame's lines: this computer first, then the others by ID, each with its state. Without a
// broker, one line says the game runs on this computer only; while this computer's router is not
// running or not connected, the others' states are unknown.
std::vector<ComputerLine> Computers();
// Their texts alone.
std::vector<std::string> ComputerLines();

// The order that attacks a computer, for this computer's combat program, which passes it on.
std::string AttackOrder(const std::string& computer);

// Makes sure the combat program runs (starting it without taking the focus), then sends it the
// order to attack `computer` from this computer, as the console's `zun send` does. True when the
// order stands in the router's queue.
bool OrderAttack(const std::string& computer);

}  // namespace vorrik_main

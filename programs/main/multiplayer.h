// The main menu's "Multiplayer" frame: the computers of the game and whether each is online, as
// this computer's router has heard from the broker.
#pragma once
#include <string>
#include <vector>

namespace vorrik_main {

// The frame's lines: this computer first, then the others by ID, each with its state. Without a
// broker, one line says the game runs on this computer only; while this computer's router is not
// running or not connected, the others' states are unknown.
std::vector<std::string> ComputerLines();

}  // namespace vorrik_main

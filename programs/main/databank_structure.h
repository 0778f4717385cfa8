// The game's databank structure: the game folder published in "C:\FileLoc", the index databanks
// "Matrix" and "People", and the serial lists "Person", "World" and "Object" of "Matrix".
// The window runs these steps in order, with its own listings of the map and weapon files
// (Window::xCreateDatabankStructure). Every step follows the store's rule: a failed step is
// skipped and the next one runs.
#pragma once
#include <cstdint>
#include <string>

namespace vorrik_main {

// Publishes the game folder `dir` under "Vorrik databanks at" and "Vorrik matrix", makes sure
// that "Matrix" and "People" exist, indexes every person databank that "People" names (a value
// ending in "PSN", any letter case) under "Person" + its line number, makes sure each of them
// exists, and returns the player's person databank: the "People" entry "I" ("" when none).
std::string IndexPeople(const std::string& dir);

// Indexes the map file `fileName` (a bare file name listed in `dir`) as "World" + `number` and
// makes sure it is a databank. Returns the name the "Maps:" list shows.
std::string IndexMap(const std::string& dir, const std::string& fileName, int32_t number);

// Indexes the weapon file `fileName` as "Object" + `number`, makes sure it is a databank, and
// makes sure of its companion (".wpn") when a file of that bare name lies in the current
// working folder. Returns the name the "Weapons:" list shows.
std::string IndexWeapon(const std::string& dir, const std::string& fileName, int32_t number);

// A listed file's name as the lists show it: without its last four characters (".map").
std::string WithoutExtension(const std::string& fileName);

}  // namespace vorrik_main

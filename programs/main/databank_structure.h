// The game's databank structure: the game folder published in "C:\FileLoc", the index databanks
// "Matrix" and "People", and the serial lists "Person", "World" and "Object" of "Matrix".
// The window runs these steps in order, with its own listings of the map and weapon files
// (Window::xCreateDatabankStructure). Every step follows the store's rule: a failed step is
// skipped and the next one runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorrik_main {

// Publishes the game folder `dir` under "Vorrik databanks at" and "Vorrik matrix", makes sure
// that "Matrix" and "People" exist, indexes every person databank that "People" names (a value
// ending in "PSN", any letter case) under "Person" + its line number, makes sure each of them
// exists, and returns the player's person databank: the "People" entry "I" ("" when none).
// With `add_to_matrix` false the "Person" entries are left as they are (see MatrixHolds).
std::string IndexPeople(const std::string& dir, bool add_to_matrix = true);

// Indexes the map file `fileName` (a bare file name listed in `dir`) as "World" + `number` and
// makes sure it is a databank. Returns the name the "Maps:" list shows. With `add_to_matrix`
// false the entry is left as it is.
std::string IndexMap(const std::string& dir, const std::string& fileName, int32_t number,
                     bool add_to_matrix = true);

// Indexes the weapon file `fileName` as "Object" + `number`, makes sure it is a databank, and
// makes sure of its companion (".wpn") when a file of that bare name lies in the current
// working folder. Returns the name the "Weapons:" list shows. With `add_to_matrix` false the
// entry is left as it is.
std::string IndexWeapon(const std::string& dir, const std::string& fileName, int32_t number,
                        bool add_to_matrix = true);

// An entry the indexing adds to "Matrix": `prefix` + `number` = `value`.
struct MatrixEntry {
  std::string prefix;
  std::string value;
  int32_t number = 0;
};
// The "Person" entries IndexPeople adds for the "People" of `dir`, in their order.
std::vector<MatrixEntry> PersonEntries(const std::string& dir);
// The entry IndexMap adds for a map file.
MatrixEntry MapEntry(const std::string& dir, const std::string& fileName, int32_t number);
// The entry IndexWeapon adds for a weapon file.
MatrixEntry WeaponEntry(const std::string& dir, const std::string& fileName, int32_t number);

// True when "Matrix" of `dir` ends with exactly these entries in this order, as the indexing
// writes them, and holds none of their keys before them: adding them again (each removed, then
// appended) would leave the file byte for byte as it is.
bool MatrixHolds(const std::string& dir, const std::vector<MatrixEntry>& entries);

// A listed file's name as the lists show it: without its last four characters (".map").
std::string WithoutExtension(const std::string& fileName);

}  // namespace vorrik_main

// The world-travel program's game logic, kept apart from the window so it reads and tests on its
// own. Its rules are written for players in docs/rules.md.
#pragma once
#include <string>
#include <vector>

#include "programs/game/game.h"

namespace world {

inline constexpr char kAppName[] = "Vorrik World";
inline constexpr char kAuthor[] = "Tavo Renn of Quorvel";
inline constexpr char kVersionId[] = "ZUN Vorrik game -- World travel v100";

// How many squares a day a person of that "Speed" travels: the speed rounded down, at least 1.
int Reach(const std::string& speed);

// The steps between two squares when a step goes to any of the eight neighbours.
int Steps(int from_x, int from_y, int to_x, int to_y);

// A person on the player's map, as the window draws them.
struct Person {
  std::string databank;
  std::string name;  // "Name", else the databank's name
  game::Place place;
  bool player = false;
};
// The people of "People" (each person databank once, as the main menu indexes them) who stand on
// the map; the player (People's "I") marked.
std::vector<Person> PeopleOn(const game::Game& game, const std::string& map);

// The player's state as the window shows it, read afresh from the databanks.
struct Traveller {
  std::string databank;  // the player's person databank (People's "I")
  game::Place place;
  game::Map map;
  int reach = 1;
  bool moved = false;  // "Moved" is there: the player has travelled today
  std::string city;    // the city the player stands in; "" for none
};
Traveller ReadTraveller(const game::Game& game);

// The outcome of a journey: whether it was made, and what the window says of it.
using Journey = game::Outcome;
// Travels the player to a square of the map they are on: refused while "Moved" is there, for
// the square they stand on, a square off the map or one beyond their reach. A journey writes
// "World X", "World Y" and "Moved" = "Yes" in one step.
Journey Travel(const game::Game& game, const std::string& person, int x, int y);
// Travels the player from the city they stand in to another map's start square ("Map", "World
// X", "World Y" and "Moved" in one step); refused while "Moved" is there, outside a city, and
// for the map they are on or a map that does not exist.
Journey TravelToMap(const game::Game& game, const std::string& person, const std::string& map);

}  // namespace world

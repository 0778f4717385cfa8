// The city program's game logic, kept apart from the window so it reads and tests on its own.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "programs/game/game.h"

namespace city {

inline constexpr char kAppName[] = "Vorrik City";
inline constexpr char kAuthor[] = "Tavo Renn of Quorvel";
inline constexpr char kVersionId[] = "ZUN Vorrik game -- City managment v100";

// What a message asks of the city window: the message trimmed and in capitals is "?" (the
// version query), or "END TURN", "REFRESH" or "VISIT" (visit the local city); anything else is
// dropped.
enum class Command { kNone, kQuery, kVisit };
Command CityCommand(const std::string& message);

// The interval of the message timer while the queue is empty: the pulse in milliseconds. A pulse
// that a window timer does not take (below 1 ms, or above 65535 ms, the longest interval a
// classic window timer accepts) falls back to the default pulse of 1000 ms, so the timer neither
// stops nor sleeps for weeks.
inline constexpr int kDefaultPulse = 1000;
inline constexpr int kLongestPulse = 65535;
int ReceiverInterval(int32_t pulse);

// The name of the first city, in the order of `city_files` (databanks of the game folder), that
// stands at the place of the player (the databank `person`): the game's rule of a person in a
// city, game::SamePlace. No city there: nullopt.
std::optional<std::string> LocalCity(const game::Game& game, const std::string& person,
                                     const std::vector<std::string>& city_files);
// The file of that city.
std::optional<std::string> LocalCityFile(const game::Game& game, const std::string& person,
                                         const std::vector<std::string>& city_files);

// What the city view shows of the city at the player's place, read afresh at each visit. The
// city's databank gives "Name", "Ruler" and "Population"; the people are those of "People" who
// stand in the city (game::SamePlace); the forge sells the weapons (*.wdn) whose "City" names the
// city, at their "Price"; the player carries the person's "Weapon" and "Gold".
struct Ware {
  std::string weapon;  // the weapon's "Title", or its name without one
  std::string price;   // its "Price" as written
  bool operator==(const Ware&) const = default;
};

// The 36 pictures of the grid, index = 6 x row + column.
enum class Tile { kGrass, kTree, kHouse, kForge, kKeep };
inline constexpr int kTiles = 36;
using Tiles = std::array<Tile, kTiles>;

struct CityView {
  bool found = false;  // false: open country, no city at the player's place
  std::string name;    // the city's "Name", or its file name without one
  std::string ruler;
  std::string population;
  std::vector<std::string> people;  // names, in the order of "People"
  std::vector<Ware> forge;          // in the order of the weapon files
  Tiles tiles{};
};

// The city whose databank is `city_file` of the game folder, with the people in it and its
// forge's weapons from the databanks of the game folder.
CityView ViewCity(const game::Game& game, const std::string& city_file);
// Open country: no city at the player's place.
CityView OpenCountry();

// The pictures of a city: a keep where it has a ruler, a forge where it sells weapons, one house
// for every 50 people (at least one, at most what the grid holds), laid out from the middle
// outwards; grass elsewhere.
Tiles CityTiles(double population, bool ruler, bool forge);
// The pictures of open country: grass with a few trees.
Tiles OpenCountryTiles();

// What the player carries, one line each ("Weapon: Long sword", "Gold: 40"); only what the
// person databank holds.
std::vector<std::string> Storage(const std::string& person, const std::string& folder);

}  // namespace city

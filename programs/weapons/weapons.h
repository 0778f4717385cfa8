// The weaponsmith program's game logic, kept apart from the window so it reads and tests on its
// own. Its rules are written for players in docs/rules.md.
#pragma once
#include <string>
#include <vector>

#include "programs/game/game.h"

namespace weapons {

inline constexpr char kAppName[] = "Vorrik Weapons";
inline constexpr char kAuthor[] = "Tavo Renn of Quorvel";
inline constexpr char kVersionId[] = "ZUN Vorrik game -- Weaponsmith v100";

// A weapon of the game folder: its databank name (the "*.wdn" file's name less ".wdn", as the
// game lists weapons), what its "*.wdn" says ("Title", "Kind", "Smith", the forge's "City" and
// the "Price" in whole gold) and what its "*.wpn" companion says ("Attack", "Defense", "Weight").
struct Weapon {
  std::string name;
  std::string title;
  std::string kind;
  std::string smith;
  std::string city;
  long price = 0;
  std::string attack;
  std::string defense;
  std::string weight;
};
// The weapon of that databank name; all empty and 0 for one the game folder does not hold.
Weapon ReadWeapon(const game::Game& game, const std::string& name);
// Every weapon of the game folder, in the order of the folder's listing.
std::vector<Weapon> ReadWeapons(const game::Game& game);

// What a weapon carried brings when it is sold back: half its price in whole gold, rounded down.
long SaleValue(const Weapon& weapon);

// The player's purse and weapon as the window shows them, read afresh from the databanks.
struct Customer {
  std::string databank;  // the player's person databank (People's "I")
  long gold = 0;         // "Gold", a whole number
  std::string weapon;    // "Weapon", the databank name of the weapon carried; "" for none
  std::string city;      // the city the player stands in; "" for none
};
Customer ReadCustomer(const game::Game& game);

// The outcome of a purchase: whether it was made, and what the window says of it.
using Purchase = game::Outcome;
// Buys the weapon of that databank name for the player. It is sold only in the city of its forge,
// to a player standing there who does not carry it already and has, with what the weapon
// carried brings back, the gold for it. A purchase takes the price from "Gold" and adds the sale
// of the weapon carried, sets "Weapon", and moves "TotalAttack" and "TotalDefense" by the
// difference of the two weapons' "Attack" and "Defense", all in one step.
Purchase Buy(const game::Game& game, const std::string& person, const std::string& weapon);

}  // namespace weapons

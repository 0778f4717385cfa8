/*
 * Reads weapons from the game folder's paired "*.wdn" and "*.wpn" databanks, reads the player's
 * purse, weapon and city, and carries out a purchase. ReadWeapon is the one reader of a weapon,
 * and ReadWeapons and Buy both go through it. Buy runs its checks and writes inside one
 * game::ChangeEntries callback on the player's person databank, then game::OutcomeOf turns the
 * result and the texts it set into the purchase's outcome.
 */
#include "programs/weapons/weapons.h"

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"

namespace weapons {
namespace {

// 25 gives "25 gold".
std::string GoldText(long gold) {
  return std::to_string(gold) + " gold";
}

// A fighting total moved by the difference between two weapons' values.
std::string Moved(const std::string& total, const std::string& gained, const std::string& lost) {
  // Each text counts by its leading number: a total "12", gained "7" and lost "4" give 15, written
  // in the shortest general form.
  return platform::ShortestGeneral(platform::LeadingNumber(total) +
                                   platform::LeadingNumber(gained) - platform::LeadingNumber(lost));
}

}  // namespace

Weapon ReadWeapon(const game::Game& game, const std::string& name) {
  Weapon weapon;
  if (name.empty()) return weapon;
  const std::string base = game.folder + "\\" + name;
  // Only the ".wdn" has to exist; without it the name stays empty, which callers take to mean
  // there is no such weapon.
  if (!platform::FileExists(base + ".wdn")) return weapon;
  weapon.name = name;
  weapon.title = Data::Query(base + ".wdn", "Title");
  weapon.kind = Data::Query(base + ".wdn", "Kind");
  weapon.smith = Data::Query(base + ".wdn", "Smith");
  weapon.city = Data::Query(base + ".wdn", "City");
  // The price goes through WholeNumber, so the sale and the gold check work in whole gold.
  weapon.price = game::WholeNumber(Data::Query(base + ".wdn", "Price"));
  weapon.attack = Data::Query(base + ".wpn", "Attack");
  weapon.defense = Data::Query(base + ".wpn", "Defense");
  weapon.weight = Data::Query(base + ".wpn", "Weight");
  return weapon;
}

std::vector<Weapon> ReadWeapons(const game::Game& game) {
  std::vector<Weapon> weapons;
  for (const std::string& file : platform::ListFiles(game.folder, "*.wdn")) {
    // The last four characters, ".wdn", are cut from the listed name: "sword.wdn" gives "sword".
    Weapon weapon = ReadWeapon(game, file.substr(0, file.size() - 4));
    if (!weapon.name.empty()) weapons.push_back(std::move(weapon));
  }
  return weapons;
}

long SaleValue(const Weapon& weapon) {
  // Integer division rounds down: a price of 25 sells for 12; a price of 0 or less brings 0.
  return weapon.price > 0 ? weapon.price / 2 : 0;
}

Customer ReadCustomer(const game::Game& game) {
  Customer customer;
  customer.databank = Data::Query(game.folder + "\\People", "I");
  customer.gold = game::WholeNumber(Data::Query(customer.databank, "Gold"));
  customer.weapon = Data::Query(customer.databank, "Weapon");
  if (const std::optional<game::City> city =
          game::CityAt(game, game::PlaceOf(game, customer.databank))) {
    customer.city = city->name;
  }
  return customer;
}

Purchase Buy(const game::Game& game, const std::string& person, const std::string& name) {
  const Weapon wanted = ReadWeapon(game, name);
  std::string refusal;
  std::string done;
  const game::Change change = game::ChangeEntries(person, [&](game::Entries& entries) {
    // The place is read from the entries under change, so the checks and the writes see the same
    // state of the databank.
    const game::Place place =
        game::PlaceFrom(game, [&](const char* key) { return entries.Get(key); });
    const std::optional<game::City> city = game::CityAt(game, place);
    const std::string carried_name = entries.Get("Weapon");
    const Weapon carried = ReadWeapon(game, carried_name);
    const long gold = game::WholeNumber(entries.Get("Gold"));
    // When nothing is carried, ReadWeapon returns an empty weapon with price 0, so the sale is 0.
    const long sale = SaleValue(carried);
    // The refusals are tried in this order, and only the first one met is given.
    if (wanted.name.empty()) {
      refusal = "There is no weapon " + name + " in the game";
    } else if (wanted.city.empty()) {
      refusal = wanted.name + " is sold by no forge";
    } else if (!city || !platform::EqualNoCase(city->name, wanted.city)) {
      refusal = wanted.name + " is forged in " + wanted.city + "; you are in " +
                (city ? city->name : std::string("no city"));
    } else if (platform::EqualNoCase(carried_name, wanted.name)) {
      refusal = "You carry a " + wanted.name + " already";
    } else if (gold + sale < wanted.price) {
      refusal =
          wanted.name + " costs " + GoldText(wanted.price) + "; you have " + std::to_string(gold);
      if (!carried_name.empty())
        refusal += " and " + std::to_string(sale) + " for your " + carried_name;
    }
    // Returning false here keeps every write below from running.
    if (!refusal.empty()) return false;
    entries.Set("Gold", std::to_string(gold + sale - wanted.price));
    entries.Set("Weapon", wanted.name);
    // The carried weapon's values are taken away and the wanted one's added; with no weapon
    // carried its empty values take away nothing.
    entries.Set("TotalAttack", Moved(entries.Get("TotalAttack"), wanted.attack, carried.attack));
    entries.Set("TotalDefense",
                Moved(entries.Get("TotalDefense"), wanted.defense, carried.defense));
    done = "You bought the " + wanted.name + " for " + GoldText(wanted.price);
    if (!carried_name.empty()) done += " and sold your " + carried_name + " for " + GoldText(sale);
    return true;
  });
  return game::OutcomeOf(change, done, refusal, "purchase");
}

}  // namespace weapons

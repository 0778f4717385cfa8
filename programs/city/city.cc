/*
 * Reads the game's databanks into a city view: the first city file at the player's place is the
 * local city, and ViewCity gathers that city's entries, the people standing there and the weapons
 * sold for it. CityTiles then lays the ruler, the forge and the population onto the 6 x 6 grid.
 * Every call reads the databanks afresh; nothing is cached between visits.
 */
#include "programs/city/city.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"

namespace city {
namespace {

// Drops the four-character extension: "a.cty" gives "a", and a name of four characters or fewer
// gives an empty string.
std::string NameOf(const std::string& file) {
  return file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
}

// Both sides are trimmed and upper-cased before the comparison.
bool SameText(const std::string& a, const std::string& b) {
  return platform::UpperCase(platform::Trim(a)) == platform::UpperCase(platform::Trim(b));
}

// A person entry of "People" names a person databank, which ends in "PSN" as the main menu's
// index takes it; the housekeeping entries do not.
bool IsPersonEntry(const std::string& value) {
  const std::string upper = platform::UpperCase(platform::Trim(value));
  return upper.size() >= 3 && upper.compare(upper.size() - 3, 3, "PSN") == 0;
}

// The people of "People" who stand at `place`, each person once, by "Name" (the entry's key
// without one).
std::vector<std::string> PeopleAt(const game::Game& game, const game::Place& place) {
  const std::string people = game.folder + "\\People";
  std::vector<std::string> names;
  std::set<std::string> seen;
  // Lines count from 1, and the order of "People" is kept. A databank named twice, in any letter
  // case, is taken only at its first entry.
  const int32_t lines = Data::CountLines(people);
  for (int32_t n = 1; n <= lines; ++n) {
    const Data::LinePair entry = Data::QueryByLineNumber(people, n);
    if (!IsPersonEntry(entry.Value)) continue;
    // "I" names the player's databank a second time.
    if (!seen.insert(platform::UpperCase(platform::Trim(entry.Value))).second) continue;
    if (!game::SamePlace(game::PlaceOf(game, entry.Value), place)) continue;
    const std::string name = Data::Query(entry.Value, "Name");
    names.push_back(name.empty() ? entry.Key : name);
  }
  return names;
}

// The weapons of the folder whose "City" names the city `name`, with their prices.
std::vector<Ware> ForgeOf(const std::string& folder, const std::string& name) {
  std::vector<Ware> wares;
  for (const std::string& file : platform::ListFiles(folder, "*.wdn")) {
    const std::string weapon = folder + "\\" + file;
    // Letter case and outer blanks are ignored, and the price stays as written.
    if (!SameText(Data::Query(weapon, "City"), name)) continue;
    const std::string title = Data::Query(weapon, "Title");
    wares.push_back({title.empty() ? NameOf(file) : title, Data::Query(weapon, "Price")});
  }
  return wares;
}

// The grid's places from the middle outwards: by distance from the centre, then by index.
std::array<int, kTiles> FromTheMiddle() {
  std::array<int, kTiles> order;
  for (int i = 0; i < kTiles; ++i) order[i] = i;
  // This is the squared distance from the centre (2.5, 2.5), which lies between the four middle
  // tiles. Tiles 14, 15, 20 and 21 each give 0.5 and come first, and stable_sort keeps ties in
  // index order.
  const auto distance = [](int i) {
    const double dx = i % 6 - 2.5, dy = i / 6 - 2.5;
    return dx * dx + dy * dy;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return distance(a) < distance(b); });
  return order;
}

// Both lie among the four middle tiles, so the houses gather round the keep and the forge.
constexpr int kKeepPlace = 14;   // row 2, column 2
constexpr int kForgePlace = 21;  // row 3, column 3
constexpr double kPeoplePerHouse = 50;

}  // namespace

Command CityCommand(const std::string& message) {
  const std::string command = platform::UpperCase(platform::Trim(message));
  if (command == "?") return Command::kQuery;
  if (command == "END TURN" || command == "REFRESH" || command == "VISIT") return Command::kVisit;
  return Command::kNone;
}

int ReceiverInterval(int32_t pulse) {
  return pulse >= 1 && pulse <= kLongestPulse ? pulse : kDefaultPulse;
}

std::optional<std::string> LocalCityFile(const game::Game& game, const std::string& person,
                                         const std::vector<std::string>& city_files) {
  const game::Place player = game::PlaceOf(game, person);
  for (const std::string& file : city_files) {
    // The first match in list order wins, so of two cities on one square only the earlier is
    // found.
    if (game::SamePlace(game::PlaceOf(game, game.folder + "\\" + file), player)) return file;
  }
  return std::nullopt;
}

std::optional<std::string> LocalCity(const game::Game& game, const std::string& person,
                                     const std::vector<std::string>& city_files) {
  const std::optional<std::string> file = LocalCityFile(game, person, city_files);
  if (!file) return std::nullopt;
  return NameOf(*file);
}

Tiles CityTiles(double population, bool ruler, bool forge) {
  Tiles tiles;
  tiles.fill(Tile::kGrass);
  if (ruler) tiles[kKeepPlace] = Tile::kKeep;
  if (forge) tiles[kForgePlace] = Tile::kForge;
  const int room = kTiles - (ruler ? 1 : 0) - (forge ? 1 : 0);
  // One house per 50 people, rounded up and clamped to 1 and to the grass left: 1200 gives 24, 120
  // gives 3, 0 or less gives 1, and 5000 with a ruler and a forge gives 34.
  const double wanted = std::ceil(std::max(population, 0.0) / kPeoplePerHouse);
  const int houses = static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(room)));
  int built = 0;
  for (const int i : FromTheMiddle()) {
    if (built == houses) break;
    // The keep and the forge are never overwritten. Since room counts exactly the grass tiles,
    // every wanted house gets one.
    if (tiles[i] != Tile::kGrass) continue;
    tiles[i] = Tile::kHouse;
    ++built;
  }
  return tiles;
}

Tiles OpenCountryTiles() {
  Tiles tiles;
  // Trees scattered in a fixed pattern, about one place in four.
  for (int i = 0; i < kTiles; ++i) tiles[i] = (i * 7 + i / 6) % 4 == 0 ? Tile::kTree : Tile::kGrass;
  return tiles;
}

CityView OpenCountry() {
  CityView view;
  view.tiles = OpenCountryTiles();
  return view;
}

CityView ViewCity(const game::Game& game, const std::string& city_file) {
  const std::string& folder = game.folder;
  const std::string databank = folder + "\\" + city_file;
  CityView view;
  view.found = true;
  view.name = Data::Query(databank, "Name");
  // ForgeOf matches weapons against this name, so their "City" must give the "Name" entry when
  // there is one.
  if (view.name.empty()) view.name = NameOf(city_file);
  view.ruler = Data::Query(databank, "Ruler");
  view.population = Data::Query(databank, "Population");
  view.people = PeopleAt(game, game::PlaceOf(game, databank));
  view.forge = ForgeOf(folder, view.name);
  view.tiles =
      CityTiles(platform::LeadingNumber(view.population), !view.ruler.empty(), !view.forge.empty());
  return view;
}

std::vector<std::string> Storage(const std::string& person, const std::string& folder) {
  std::vector<std::string> lines;
  std::string weapon = platform::Trim(Data::Query(person, "Weapon"));
  if (!weapon.empty()) {
    // The weapon is named by its databank, with or without ".wdn"; its "Title" is shown.
    const std::string upper = platform::UpperCase(weapon);
    // The suffix is stripped in any letter case and ".wdn" is added again, so "Warhammer.wdn" and
    // "Warhammer" read the same databank.
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".WDN") == 0) {
      weapon = NameOf(weapon);
    }
    const std::string title = Data::Query(folder + "\\" + weapon + ".wdn", "Title");
    lines.push_back("Weapon: " + (title.empty() ? weapon : title));
  }
  // Empty entries add no line, and the weapon line always comes before the gold.
  const std::string gold = platform::Trim(Data::Query(person, "Gold"));
  if (!gold.empty()) lines.push_back("Gold: " + gold);
  return lines;
}

}  // namespace city

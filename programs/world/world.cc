/*
 * Applies the travel rules behind the world window: a day's reach from a "Speed" entry, the step
 * count between squares, the people standing on a map, the player's state, and the two kinds of
 * journey. Travel and TravelToMap run their checks inside game::ChangeEntries on the person's own
 * entries, so the refusal checks and the writes of position and "Moved" happen in one change. A
 * lambda returning false writes nothing and leaves a refusal text. game::OutcomeOf turns the
 * change result, the success text and that refusal into the Journey. The success text is built
 * only when the change reports kWritten.
 */
#include "programs/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/data/data.h"
#include "framework/platform/text.h"

namespace world {
namespace {

constexpr char kMovedText[] =
    "You have travelled today: end the turn in the main menu to travel again";

std::string SquareText(int x, int y) {
  return std::to_string(x) + ", " + std::to_string(y);
}

// The map's title, else its file name, as the window names a map.
std::string MapName(const game::Map& map) {
  return map.title.empty() ? map.file : map.title;
}

// Where the journey ended: the square, and the city there.
std::string Arrival(const game::Game& game, const game::Place& place) {
  // The place holds its coordinates as doubles; SquareOf turns them into the square numbers the
  // messages show.
  std::string text = SquareText(game::SquareOf(place.x), game::SquareOf(place.y));
  // The city is named only when one stands on that square, as in "1, 1, in Ashford".
  if (const std::optional<game::City> city = game::CityAt(game, place)) {
    text += ", in " + city->name;
  }
  return text;
}

}  // namespace

int Reach(const std::string& speed) {
  // LeadingNumber takes the number at the start of the text, so " 3 squares" gives 3 and "fast"
  // gives nothing above 1. Clamping before the cast keeps a huge value such as "1e30" from an
  // out-of-range double-to-int conversion. Examples: "2.7" floors to 2, and "0.4" floors to 0 and
  // is raised to 1.
  const double squares = std::floor(platform::LeadingNumber(speed));
  // A speed too large for any map reaches every square of it.
  return squares < 1 ? 1 : squares > 1e6 ? 1000000 : static_cast<int>(squares);
}

int Steps(int from_x, int from_y, int to_x, int to_y) {
  // A diagonal counts as one step, so (3, 4) to (6, 5) is max(3, 1) = 3 steps.
  return std::max(std::abs(to_x - from_x), std::abs(to_y - from_y));
}

std::vector<Person> PeopleOn(const game::Game& game, const std::string& map) {
  const std::string people = game.folder + "\\People";
  const std::string player = Data::Query(people, "I");
  std::vector<Person> persons;
  const int32_t lines = Data::CountLines(people);
  // Lines are read by number, so the result keeps the order of People; the "I" line also names a
  // databank, and the player passes through the same loop.
  for (int32_t n = 1; n <= lines; ++n) {
    const Data::LinePair pair = Data::QueryByLineNumber(people, n);
    // Only values ending in "PSN", in any case, are person databanks.
    if (!platform::UpperCase(pair.Value).ends_with("PSN")) continue;
    // The duplicate check looks only at people already kept, so a databank off the map is read
    // again at each later mention but never kept.
    const bool seen = std::any_of(persons.begin(), persons.end(), [&](const Person& p) {
      return platform::EqualNoCase(p.databank, pair.Value);
    });
    if (seen) continue;
    Person person;
    person.databank = pair.Value;
    person.name = Data::Query(pair.Value, "Name");
    // The key of the "I" line is no name, so the databank's own name is used for it.
    if (person.name.empty()) person.name = pair.Key == "I" ? pair.Value : pair.Key;
    person.place = game::PlaceOf(game, pair.Value);
    person.player = platform::EqualNoCase(pair.Value, player);
    // SameMap matches "SOUTHMARCH.map" to "Southmarch.map", so the map may be given in any case.
    if (game::SameMap(person.place.map, map)) persons.push_back(std::move(person));
  }
  return persons;
}

Traveller ReadTraveller(const game::Game& game) {
  Traveller traveller;
  traveller.databank = Data::Query(game.folder + "\\People", "I");
  traveller.place = game::PlaceOf(game, traveller.databank);
  traveller.map = game::ReadMap(game, traveller.place.map);
  traveller.reach = Reach(Data::Query(traveller.databank, "Speed"));
  // Any non-empty "Moved" counts as having travelled, not only "Yes".
  traveller.moved = !Data::Query(traveller.databank, "Moved").empty();
  if (const std::optional<game::City> city = game::CityAt(game, traveller.place)) {
    traveller.city = city->name;
  }
  return traveller;
}

Journey Travel(const game::Game& game, const std::string& person, int x, int y) {
  std::string refusal;
  game::Place arrival;
  const game::Change change = game::ChangeEntries(person, [&](game::Entries& entries) {
    // This check comes first, so a player who has travelled hears only this, even for a square off
    // the map.
    if (!entries.Get("Moved").empty()) {
      refusal = kMovedText;
      return false;
    }
    // The place is read from the entries inside the change, so the checks and the writes see the
    // same state; without a position, the map's start square is used.
    const game::Place place =
        game::PlaceFrom(game, [&](const char* key) { return entries.Get(key); });
    const game::Map map = game::ReadMap(game, place.map);
    const int reach = Reach(entries.Get("Speed"));
    const int steps = Steps(game::SquareOf(place.x), game::SquareOf(place.y), x, y);
    // A map with no squares gets its own refusal before Holds is asked.
    if (map.width < 1 || map.height < 1) {
      refusal = "There is no map to travel on";
    } else if (!map.Holds(x, y)) {
      refusal = SquareText(x, y) + " is off the map: it has " + std::to_string(map.width) + " x " +
                std::to_string(map.height) + " squares";
    } else if (steps == 0) {
      refusal = "You stand on " + SquareText(x, y) + " already";
    } else if (steps > reach) {
      refusal = SquareText(x, y) + " is beyond your reach: you travel " + std::to_string(reach) +
                (reach == 1 ? " square a day" : " squares a day");
    }
    // Any refusal returns false, and ChangeEntries then writes none of the three entries.
    if (!refusal.empty()) return false;
    entries.Set("World X", std::to_string(x));
    entries.Set("World Y", std::to_string(y));
    entries.Set("Moved", "Yes");
    arrival = {place.map, static_cast<double>(x), static_cast<double>(y)};
    return true;
  });
  // When the change cannot be written, as for "nobody.psn" in the tests, the text reads "The
  // journey could not be written; nothing has changed".
  return game::OutcomeOf(
      change, change == game::Change::kWritten ? "You travelled to " + Arrival(game, arrival) : "",
      refusal, "journey");
}

Journey TravelToMap(const game::Game& game, const std::string& person, const std::string& map) {
  std::string refusal;
  game::Place arrival;
  // The destination is read once, outside the change; a map the game lacks has no start square on
  // it and is refused at the last check.
  const game::Map destination = game::ReadMap(game, map);
  const game::Change change = game::ChangeEntries(person, [&](game::Entries& entries) {
    const game::Place place =
        game::PlaceFrom(game, [&](const char* key) { return entries.Get(key); });
    // The order decides which refusal is given: a player who has travelled, outside a city, also
    // hears only that they have travelled today.
    if (!entries.Get("Moved").empty()) {
      refusal = kMovedText;
    } else if (!game::CityAt(game, place)) {
      refusal = "You can travel to another map only from a city";
    } else if (game::SameMap(map, place.map)) {
      refusal = "You are on " + MapName(destination) + " already";
    } else if (destination.width < 1 || destination.height < 1 ||
               !destination.Holds(destination.start_x, destination.start_y)) {
      refusal = "There is no start square on the map " + MapName(destination);
    }
    if (!refusal.empty()) return false;
    // The map is written as given by the caller.
    entries.Set("Map", map);
    entries.Set("World X", std::to_string(destination.start_x));
    entries.Set("World Y", std::to_string(destination.start_y));
    entries.Set("Moved", "Yes");
    arrival = {map, static_cast<double>(destination.start_x),
               static_cast<double>(destination.start_y)};
    return true;
  });
  return game::OutcomeOf(
      change,
      change == game::Change::kWritten
          ? "You travelled to " + MapName(destination) + ": " + Arrival(game, arrival)
          : "",
      refusal, "journey");
}

}  // namespace world

/*
 * Reads the game's databanks through Data::Query and applies the game's shared rules to them.
 * PublishedGame finds the folder's first map through the master databank's matrix. PlaceFrom works
 * out a place from any entry reader and falls back to the map's start square through ReadMap.
 * Cities and CityAt walk the folder's "*.cty" listing and compare places with SamePlace. Entries
 * edits a databank's lines in memory, ChangeEntries runs that edit inside Data::EditDatabank and
 * reduces the callback's decision and the write's result to a Change, and OutcomeOf words that
 * Change for the player.
 */
#include "programs/game/game.h"

#include <cmath>

#include "framework/data/data.h"
#include "framework/data/databank_format.h"
#include "framework/data/master_databank.h"
#include "framework/io/io.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"

namespace game {
namespace {

// The file name at the end of a path: what follows its last "\".
std::string FileNameOf(const std::string& path) {
  // For "C:\Games\North.map" the last backslash is at index 8 and the result is "North.map"; a
  // path without one comes back whole, and one ending in "\" gives "".
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Map sizes and start squares are read as whole numbers, so "12.5" becomes 12 by half-to-even
// rounding.
int WholeOf(const std::string& text) {
  return static_cast<int>(WholeNumber(text));
}

}  // namespace

Game PublishedGame(const std::string& folder) {
  // The master databank names the matrix databank, and its "World1" entry is a path of which only
  // the file name is kept, so first_map has the same form as the names in the folder listing.
  const std::string matrix = Data::Query(Data::master::kDatabank, Data::master::kVorrikMatrix);
  return {folder, FileNameOf(Data::Query(matrix, "World1"))};
}

Map ReadMap(const Game& game, const std::string& file) {
  Map map;
  map.file = file;
  // No file gives an empty title and zero sizes, so Holds is false for every square.
  if (file.empty()) return map;
  const std::string databank = game.folder + "\\" + file;
  map.title = Data::Query(databank, "Title");
  // A missing entry reads as text without a leading number and becomes 0 through WholeNumber.
  map.width = WholeOf(Data::Query(databank, "Width"));
  map.height = WholeOf(Data::Query(databank, "Height"));
  map.start_x = WholeOf(Data::Query(databank, "Start X"));
  map.start_y = WholeOf(Data::Query(databank, "Start Y"));
  return map;
}

std::vector<std::string> MapFiles(const Game& game) {
  return platform::ListFiles(game.folder, "*.map");
}

Place PlaceFrom(const Game& game, const std::function<std::string(const char* key)>& entry) {
  Place place;
  place.map = entry("Map");
  // A blank "Map" puts the databank on the game's first map; the tests expect "North.map" when
  // there is no "Map" line.
  if (place.map.empty()) place.map = game.first_map;
  const std::string x = entry("World X");
  const std::string y = entry("World Y");
  // Both coordinates are needed: with only "World X=6" on South.map, x is dropped as well and the
  // place is South.map's start square (2.5 rounds to 2, and 7).
  if (x.empty() || y.empty()) {
    // ReadMap gets the map already resolved, so a blank "Map" takes its start square from the
    // first map.
    const Map map = ReadMap(game, place.map);
    place.x = map.start_x;
    place.y = map.start_y;
    return place;
  }
  // Coordinates keep their fractions here (1.5 stays 1.5); only the start squares of maps are
  // rounded.
  place.x = platform::LeadingNumber(x);
  place.y = platform::LeadingNumber(y);
  return place;
}

Place PlaceOf(const Game& game, const std::string& databank) {
  // The lambda captures databank by reference and is only called during PlaceFrom; each key it is
  // asked for becomes one Data::Query.
  return PlaceFrom(game, [&](const char* key) { return Data::Query(databank, key); });
}

bool SameMap(const std::string& a, const std::string& b) {
  // Trimming first lets " North.map" and "NORTH.MAP" both match "North.map".
  return platform::EqualNoCase(platform::Trim(a), platform::Trim(b));
}

bool SamePlace(const Place& a, const Place& b) {
  // x and y are compared exactly as doubles: 1.5 does not match 1, while "3.0" is read as 3 and
  // matches 3.
  return SameMap(a.map, b.map) && a.x == b.x && a.y == b.y;
}

int SquareOf(double coordinate) {
  // 2.5 gives 2 and 3.5 gives 4 under half-to-even rounding.
  return static_cast<int>(platform::RoundHalfEven(coordinate));
}

std::vector<City> Cities(const Game& game) {
  std::vector<City> cities;
  for (const std::string& file : platform::ListFiles(game.folder, "*.cty")) {
    const std::string databank = game.folder + "\\" + file;
    City city;
    city.file = file;
    city.name = Data::Query(databank, "Name");
    // Without a "Name", the last four characters (".cty") are cut, so "c.cty" gives "c"; a file
    // name of four characters or fewer is kept whole.
    if (city.name.empty()) city.name = file.size() > 4 ? file.substr(0, file.size() - 4) : file;
    city.place = PlaceOf(game, databank);
    cities.push_back(std::move(city));
  }
  return cities;
}

std::optional<City> CityAt(const Game& game, const Place& place) {
  // Cities returns a temporary whose lifetime the loop extends, and iterating by non-const
  // reference lets the match be moved out rather than copied.
  for (City& city : Cities(game)) {
    if (SamePlace(city.place, place)) return std::move(city);
  }
  return std::nullopt;
}

long WholeNumber(const std::string& text) {
  // The number at the start of the text is read (" 12 gold" gives 12) and rounded half to even
  // ("2.5" gives 2, "3.5" gives 4).
  const double value = platform::RoundHalfEven(platform::LeadingNumber(text));
  // Beyond what a purse or a map can hold: a text such as "1e300" counts as none.
  return std::fabs(value) < 1e15 ? static_cast<long>(value) : 0;
}

std::string Entries::Get(std::string_view key) const {
  // The key is trimmed once and compared without regard to letter case against each line's
  // KeyOfLine, so " gold " and "GOLD" both answer "Gold".
  const std::string wanted = platform::Trim(key);
  for (const std::string& line : lines_) {
    // Lines without the separator, such as "Note", are skipped before KeyOfLine sees them.
    if (line.find(Data::format::kSeparator) == std::string::npos) continue;
    if (!platform::EqualNoCase(Data::KeyOfLine(line), wanted)) continue;
    std::string value = Data::ValueOfLine(line);
    // A line with a blank value is passed over so that a later line of the key can answer: "Blank=
    // " followed by "Blank=late" gives "late".
    if (!value.empty()) return value;
  }
  return "";
}

void Entries::Set(std::string_view key, const std::string& value) {
  const std::string wanted = platform::Trim(key);
  const std::string trimmed = platform::Trim(value);
  std::vector<std::string> lines;
  bool written = trimmed.empty();  // a blank value: every line of the key goes
  for (std::string& line : lines_) {
    // This is the same test that Get uses, so Set touches exactly the lines Get would read.
    const bool of_key = line.find(Data::format::kSeparator) != std::string::npos &&
                        platform::EqualNoCase(Data::KeyOfLine(line), wanted);
    if (!of_key) {
      // Lines of other keys and lines without a separator keep their text and their order.
      lines.push_back(std::move(line));
    } else if (!written) {
      // The line is rebuilt from the trimmed key as the caller spells it, so " gold = 40 " becomes
      // "Gold=12".
      lines.push_back(wanted + Data::format::kSeparator + trimmed);
      written = true;
    }
  }
  // This is reached only when no line held the key, and the entry goes at the end
  // ("Weapon=Longsword").
  if (!written) lines.push_back(wanted + Data::format::kSeparator + trimmed);
  lines_ = std::move(lines);
}

Change ChangeEntries(const std::string& databank, const std::function<bool(Entries&)>& change) {
  if (platform::Trim(databank).empty()) return Change::kFailed;  // no player in the game
  // accepted stays empty when EditDatabank never ran the callback, which tells a read failure
  // apart from a refusal; every run overwrites it, so the last run decides.
  std::optional<bool> accepted;
  bool differs = false;
  const platform::Result edited =
      Data::EditDatabank(databank, [&](const std::vector<std::string>& lines) {
        Entries entries(lines);
        accepted = change(entries);
        // A refusal hands back the lines as they were read and leaves differs unchanged.
        if (!*accepted) return lines;
        // differs records whether the callback changed anything at all.
        differs = entries.Lines() != lines;
        return entries.Lines();
      });
  if (!accepted) return Change::kFailed;  // the databank could not be read
  if (!*accepted) return Change::kRefused;
  // An accepted change that altered nothing counts as written even when the edit reports failure,
  // since the databank already holds the wanted entries.
  return edited.ok() || !differs ? Change::kWritten : Change::kFailed;
}

Outcome OutcomeOf(Change change, const std::string& done, const std::string& refusal,
                  const std::string& what) {
  switch (change) {
    case Change::kWritten:
      return {true, done};
    case Change::kRefused:
      return {false, refusal};
    case Change::kFailed:
      break;
  }
  // Reached for kFailed and for any value outside the enum; a what of "purse" gives "The purse
  // could not be written; nothing has changed".
  return {false, "The " + what + " could not be written; nothing has changed"};
}

Command CommandOf(const std::string& message) {
  // Trimming and capitals let " End turn " and "refresh" match, while "ENDTURN" matches nothing.
  const std::string command = platform::UpperCase(platform::Trim(message));
  if (command == "?") return Command::kQuery;
  if (command == "END TURN" || command == "REFRESH") return Command::kReload;
  return Command::kNone;
}

void TakeMessages(const std::string& app_name, const std::string& version,
                  const std::function<void()>& reload) {
  // At most kMessagesPerLook (20) messages are taken per call, and the loop ends earlier at the
  // first empty one.
  for (int taken = 0; taken < kMessagesPerLook; ++taken) {
    const std::string message = IO::ReceiveMessage(app_name, 0);
    if (message.empty()) return;  // none, or a ping that the framework has answered
    switch (CommandOf(message)) {
      case Command::kQuery:
        IO::Reply("User:" + version);
        break;
      case Command::kReload:
        // reload runs once per reload message, so two "Refresh" messages in one look reload twice.
        reload();
        break;
      case Command::kNone:
        break;  // taken from the queue and dropped
    }
  }
}

void AnnounceChange(const std::string& app_name) {
  for (const char* window : {"Vorrik World", "Vorrik City", "Vorrik Weapons"}) {
    // The names are compared without regard to letter case, so the sending window skips itself.
    if (platform::EqualNoCase(window, app_name)) continue;
    // Each message goes out on its own: a lost one does not keep the next from being sent.
    std::string source = STATUS::RetrieveLocalID();
    // Both the source and the target are this computer's local ID.
    IO::SendMessage(source, STATUS::RetrieveLocalID(), std::string(window) + ": Refresh");
  }
}

}  // namespace game

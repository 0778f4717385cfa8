// The game's own rules on its databanks that more than one program applies: which map a person or
// a city is on and where, which city stands at a place, and changing several entries of one
// databank in one step, and the messages a game window takes. docs/rules.md describes them for
// players.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The game folder (as the main menu publishes it, ending in "\") and the map of whoever has no
// "Map" entry: the file name of the main menu's first map (Matrix "World1"), "" when it has none.
struct Game {
  std::string folder;
  std::string first_map;
};
// The game published in "C:\FileLoc" by the main menu, with its first map.
Game PublishedGame(const std::string& folder);

// A map databank of the game folder: its file name ("Northreach.map"), "Title", "Width" and
// "Height" in squares, and the start square ("Start X", "Start Y"). Squares run from 1 to the
// width and from 1 to the height; numbers are whole (rounded, half to even).
struct Map {
  std::string file;
  std::string title;
  int width = 0;
  int height = 0;
  int start_x = 0;
  int start_y = 0;
  // True when the square lies on the map.
  bool Holds(int x, int y) const { return x >= 1 && x <= width && y >= 1 && y <= height; }
};
// The map databank `file` of the game folder; its sizes are 0 when it does not exist.
Map ReadMap(const Game& game, const std::string& file);
// The file names of the game folder's maps, in the order the main menu lists them.
std::vector<std::string> MapFiles(const Game& game);

// Where a person or a city is: its map's file name ("Map", else the game's first map) and its
// "World X" and "World Y" (leading numbers). A person or city without "World X" or "World Y"
// stands on its map's start square.
struct Place {
  std::string map;
  double x = 0;
  double y = 0;
};
// The place from an entry reader (the value of a key, "" for none).
Place PlaceFrom(const Game& game, const std::function<std::string(const char* key)>& entry);
// The place of a databank (a person's or a city's).
Place PlaceOf(const Game& game, const std::string& databank);
// True when both name the same map (file names compared without regard to letter case).
bool SameMap(const std::string& a, const std::string& b);
// True when both places are one: on the same map (SameMap) with equal "World X" and equal "World
// Y", compared as numbers. A person stands in a city when their places are one.
bool SamePlace(const Place& a, const Place& b);
// The square of a place: its coordinates rounded, half to even.
int SquareOf(double coordinate);

// A city databank ("*.cty") of the game folder: its name ("Name", else the file name less
// ".cty") and its place.
struct City {
  std::string file;
  std::string name;
  Place place;
};
// Every city of the game folder, in the order of the folder's listing.
std::vector<City> Cities(const Game& game);
// The first city, in the order of the folder's listing, whose place is the place (SamePlace);
// none when no city stands there.
std::optional<City> CityAt(const Game& game, const Place& place);

// A whole number read from a text: its leading number rounded, half to even (0 without one).
long WholeNumber(const std::string& text);

// The entries of a databank as lines, for a change made in one step. Keys are found trimmed and
// without regard to letter case; a blank value is no entry.
class Entries {
 public:
  explicit Entries(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // The value of the key's first line, trimmed; "" for none.
  std::string Get(std::string_view key) const;
  // Gives the key the value in its first line ("key=value") and removes its other lines; appends
  // it when the key has none. A blank value removes every line of the key.
  void Set(std::string_view key, const std::string& value);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// What became of a change of entries.
enum class Change { kWritten, kRefused, kFailed };
// Changes entries of a databank in one step, holding it for the whole change as the store's
// read-then-write operations do: `change` sees the entries as they are now and changes them, or
// returns false to leave the databank as it is (kRefused). kWritten when the new entries stand
// in the databank; kFailed when it is missing (or unnamed) or could not be read or written: it is
// then as it was. `change` may be called more than once; it must decide the same way each time.
Change ChangeEntries(const std::string& databank, const std::function<bool(Entries&)>& change);

// What a change asked for by the player came to, as the window says it.
struct Outcome {
  bool made = false;  // the change stands in the databank
  std::string text;   // what was done, why it was refused, or that nothing has changed
};
// The outcome of a change: `done` when written, `refusal` when refused, and when it could not be
// written "The <what> could not be written; nothing has changed".
Outcome OutcomeOf(Change change, const std::string& done, const std::string& refusal,
                  const std::string& what);

// What a message asks of a game window that shows the databanks: the message trimmed and in
// capitals is "?" (the version query), or "END TURN" or "REFRESH" (read the databanks again);
// anything else is dropped.
enum class Command { kNone, kQuery, kReload };
Command CommandOf(const std::string& message);
// Messages taken in one look at most; the rest wait for the next one.
inline constexpr int kMessagesPerLook = 20;
// Takes the waiting messages of the program's queue (up to kMessagesPerLook): answers "?" with
// `version` to its sender and calls `reload` for "End turn" and "Refresh"; other messages are
// taken and dropped. The framework answers the ping "!" itself.
void TakeMessages(const std::string& app_name, const std::string& version,
                  const std::function<void()>& reload);
// Tells the other windows that show the player's place and purse ("Vorrik World", "Vorrik City",
// "Vorrik Weapons", all but `app_name`) that a journey or a purchase has changed them: each is
// sent "Refresh" from this computer to itself, as the main menu sends "End turn".
void AnnounceChange(const std::string& app_name);

}  // namespace game

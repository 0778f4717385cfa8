// The game's shared rules on real databanks in the test's own ZUN_ROOT (program folder
// "C:\Program", where relative databank names lie).
#include "programs/game/game.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/fault_injection.h"
#include "tests/support/test_env.h"

namespace game {
namespace {

// The program folder with its trailing backslash, the form Game::folder takes.
constexpr char kFolder[] = "C:\\Program\\";
// One person databank, which each test writes before using it.
constexpr char kBank[] = "C:\\Program\\ann.psn";

// Each line is followed by "\r\n", so the file read after a change can be compared byte for byte.
void Write(const std::string& windows_name, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  testenv::WriteHostFile(testenv::Host(windows_name), bytes);
}
std::string Read(const std::string& windows_name) {
  // A missing file reads as "", which the nobody.psn case relies on.
  return testenv::ReadHostFile(testenv::Host(windows_name));
}

// First map North.map, set directly instead of read from the master databank.
const Game kGame{kFolder, "North.map"};

TEST(Entries, GetAndSetFollowTheStoresReadingOfKeysAndValues) {
  // The first line has a separator padded with spaces under a key nobody asks for, and it stays
  // untouched through every Set.
  Entries entries({"INTERNAL FLAG = EXISTS!", " gold = 40 ", "Note", "Blank=  ", "Blank=late",
                   "GOLD=99", "Name=Ann=the=Bold"});
  EXPECT_EQ(entries.Get("Gold"), "40");     // trimmed, any letter case, the first line
  EXPECT_EQ(entries.Get("blank"), "late");  // a blank value is no entry
  // Only the first "=" separates, and the value keeps the later ones.
  EXPECT_EQ(entries.Get("Name"), "Ann=the=Bold");
  EXPECT_EQ(entries.Get("Note"), "");  // a line without "=" is no entry
  EXPECT_EQ(entries.Get("Missing"), "");

  entries.Set("Gold", "12");           // the first line takes the value, the others go
  entries.Set("Weapon", "Longsword");  // appended
  entries.Set("Blank", "");            // every line of the key goes
  // "Gold=12" took the place of " gold = 40 ", "GOLD=99" and both Blank lines went, and Weapon
  // came last.
  EXPECT_EQ(entries.Lines(), (std::vector<std::string>{"INTERNAL FLAG = EXISTS!", "Gold=12", "Note",
                                                       "Name=Ann=the=Bold", "Weapon=Longsword"}));
}

TEST(ChangeEntries, WritesTheChangeInOneStepOrLeavesTheDatabankAsItWas) {
  Write(kBank, {"Gold=40", "Moved=Yes"});
  const std::string before = Read(kBank);

  // A refusal leaves the bytes exactly as they were.
  EXPECT_EQ(ChangeEntries(kBank, [](Entries&) { return false; }), Change::kRefused);
  EXPECT_EQ(Read(kBank), before);

  EXPECT_EQ(ChangeEntries(kBank,
                          [](Entries& e) {
                            e.Set("Gold", "10");
                            e.Set("Moved", "");
                            e.Set("Weapon", "Axe");
                            return true;
                          }),
            Change::kWritten);
  // The removed Moved line is gone and the appended Weapon line is there, each ending in "\r\n".
  EXPECT_EQ(Read(kBank), "Gold=10\r\nWeapon=Axe\r\n");
  EXPECT_EQ(Data::Query(kBank, "Gold"), "10");  // the store's readers see the new entries

  // Nothing to change is done at once.
  EXPECT_EQ(ChangeEntries(kBank, [](Entries&) { return true; }), Change::kWritten);

  // A missing databank is not made.
  EXPECT_EQ(ChangeEntries("C:\\Program\\nobody.psn", [](Entries&) { return true; }),
            Change::kFailed);
  // kFailed left no file behind.
  EXPECT_EQ(Read("C:\\Program\\nobody.psn"), "");
  // Nor is a game without a player.
  EXPECT_EQ(ChangeEntries("", [](Entries&) { return true; }), Change::kFailed);
}

TEST(ChangeEntries, AFailedWriteIsReportedAndChangesNothing) {
  Write(kBank, {"Gold=40"});
  const std::string before = Read(kBank);
  struct Case {
    platform::sys::Call call;
    const char* what;
  } cases[] = {
      {platform::sys::Call::kRename, "the new content cannot take the databank's place"},
      {platform::sys::Call::kWrite, "the new content cannot be written"},
  };
  for (const Case& c : cases) {
    // Fails the first call of c.call with EIO.
    platform::FailNthCall(c.call, 1, EIO, true);
    const Change change = ChangeEntries(kBank, [](Entries& e) {
      e.Set("Gold", "0");
      return true;
    });
    // CallFailed is read before StopFailingCalls clears it, which shows that the injected failure
    // was hit and caused the kFailed.
    const bool failed = platform::CallFailed();
    platform::StopFailingCalls();
    EXPECT_TRUE(failed) << c.what;
    EXPECT_EQ(change, Change::kFailed) << c.what;
    // The databank still holds "Gold=40", so neither failure left part of the change behind.
    EXPECT_EQ(Read(kBank), before) << c.what;
  }
}

TEST(Places, AMapEntryAndAPositionFallBackToTheFirstMapAndItsStartSquare) {
  // North.map is the first map; South.map's start X of 2.5 checks the rounding of start squares.
  Write("C:\\Program\\North.map", {"Width=12", "Height=8", "Start X=3", "Start Y=4"});
  Write("C:\\Program\\South.map", {"Width=9", "Height=9", "Start X=2.5", "Start Y=7"});
  struct Case {
    std::vector<std::string> lines;
    const char* map;
    double x, y;
  } cases[] = {
      {{"Map=South.map", "World X=1", "World Y=2"}, "South.map", 1, 2},
      {{"World X=1.5", "World Y=-2"}, "North.map", 1.5, -2},  // no "Map": the first map
      {{"Map=South.map", "World X=6"}, "South.map", 2, 7},    // start square, 2.5 rounds to 2
      {{}, "North.map", 3, 4},
  };
  // Each case rewrites ann.psn with only its own lines, so no entry carries over from an earlier
  // case.
  for (const Case& c : cases) {
    Write(kBank, c.lines);
    const Place place = PlaceOf(kGame, kBank);
    EXPECT_EQ(place.map, c.map) << testing::PrintToString(c.lines);
    // The comparison is exact, and the expected coordinates are not rounded.
    EXPECT_EQ(place.x, c.x) << testing::PrintToString(c.lines);
    EXPECT_EQ(place.y, c.y) << testing::PrintToString(c.lines);
  }
}

TEST(Places, TheCityAtAPlaceIsTheFirstOnTheSameMapAtTheSameCoordinates) {
  Write("C:\\Program\\North.map", {"Width=12", "Height=8", "Start X=3", "Start Y=4"});
  // a.cty has no "Map" and so stands on the first map, North.map.
  Write("C:\\Program\\a.cty", {"Name=Ashford", "World X=1", "World Y=1"});
  // b is on "south.MAP", which SameMap matches to "South.map".
  Write("C:\\Program\\b.cty", {"Map=south.MAP", "World X=3", "World Y=4"});
  // c has no Name and is named "c" after its file; "3.0" equals 3.
  Write("C:\\Program\\c.cty", {"World X=3.0", "World Y=4"});  // named by its file
  // d shares c's place, and the North (3, 4) case expects c, the first of the two in the listing.
  Write("C:\\Program\\d.cty", {"Name=Late", "World X=3", "World Y=4"});
  struct Case {
    Place place;
    const char* city;  // "" for none
  } cases[] = {
      {{"North.map", 1, 1}, "Ashford"}, {{"NORTH.map", 3, 4}, "c"},
      {{"South.map", 3, 4}, "b"},  // b's "Map" in another letter case
      {{"North.map", 2, 2}, ""},        {{"North.map", 1.5, 1}, ""},
  };
  for (const Case& c : cases) {
    const std::optional<City> city = CityAt(kGame, c.place);
    // No city gives "", which matches the empty expected name; 1.5 does not match a.cty's 1.
    EXPECT_EQ(city ? city->name : "", c.city)
        << c.place.map << " " << c.place.x << ", " << c.place.y;
  }
}

TEST(WholeNumber, ReadsTheLeadingNumberRounded) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {{"40", 40}, {" 12 gold", 12}, {"2.5", 2},  {"3.5", 4},
               {"", 0},    {"-7", -7},       {"1e300", 0}};
  // Covers trailing text, both rounding directions, no number, a negative and a magnitude past the
  // cutoff.
  for (const Case& c : cases) EXPECT_EQ(WholeNumber(c.text), c.value) << c.text;
}

TEST(Messages, AreTheQueryAndTheReloads) {
  struct Case {
    const char* message;
    Command command;
  } cases[] = {{"?", Command::kQuery},         {" ? ", Command::kQuery},
               {"End turn", Command::kReload}, {" END TURN ", Command::kReload},
               {"refresh", Command::kReload},  {"REFRESH", Command::kReload},
               {"ENDTURN", Command::kNone},    {"visit", Command::kNone},
               {"buy", Command::kNone},        {"", Command::kNone}};
  // " ? " and " END TURN " show the trimming; "ENDTURN" shows that the match after capitals is
  // exact.
  for (const Case& c : cases) EXPECT_EQ(CommandOf(c.message), c.command) << c.message;
}

}  // namespace
}  // namespace game

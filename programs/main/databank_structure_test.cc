#include "programs/main/databank_structure.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "tests/support/test_env.h"

namespace vorrik_main {
namespace {

const std::string kDir = "C:\\Program";

// Builds the emulated Windows path with a backslash, then maps it to the host file. This lets the
// tests see raw bytes, including "\r\n" line ends, without going through Data.
std::string HostFile(const std::string& name) {
  return testenv::Host(kDir + "\\" + name);
}
std::string ReadFile(const std::string& name) {
  return testenv::ReadHostFile(HostFile(name));
}

// "People" as EnsureDatabank makes it, followed by the given lines.
void WritePeople(const std::vector<std::string>& lines) {
  // The databank is made first, so the given lines follow its two opening lines and start at line
  // number 3.
  Data::EnsureDatabank(kDir + "\\People");
  std::string bytes = testenv::ReadHostFile(HostFile("People"));
  for (const std::string& line : lines) bytes += line + "\r\n";
  testenv::WriteHostFile(HostFile("People"), bytes);
}

// "People" holds no "I" entry here, so the player's person databank comes back as "". The folder
// is published with a trailing backslash, while "Vorrik matrix" is the full path of the Matrix
// file.
TEST(IndexPeopleTest, PublishesTheGameFolderAndMakesTheIndexDatabanks) {
  EXPECT_EQ(IndexPeople(kDir), "");
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Vorrik databanks at"), "C:\\Program\\");
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Vorrik matrix"), "C:\\Program\\Matrix");
  for (const char* name : {"Matrix", "People"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Data::Query(kDir + "\\" + name, "INTERNAL FLAG"), "EXISTS!");
    // Only checks that TDS has some value, not which one.
    EXPECT_NE(Data::Query(kDir + "\\" + name, "TDS"), "");
  }
}

TEST(IndexPeopleTest, IndexesEachPersonLineByItsLineNumber) {
  WritePeople({"Ann = ann.psn", "I = ann.psn"});
  EXPECT_EQ(IndexPeople(kDir), "ann.psn");
  const std::string matrix = ReadFile("Matrix");
  EXPECT_NE(matrix.find("Person3=ann.psn\r\n"), std::string::npos) << matrix;
  EXPECT_NE(matrix.find("Person4=ann.psn\r\n"), std::string::npos) << matrix;
  EXPECT_EQ(matrix.find("Person1"), std::string::npos) << matrix;
  // Made once: the second EnsureDatabank finds it and writes nothing.
  EXPECT_EQ(ReadFile("ann.psn").find("INTERNAL FLAG = EXISTS!\r\nTDS = "), 0u);
  // Two lines means the second EnsureDatabank, for the "I" line that names the same file, appended
  // nothing.
  EXPECT_EQ(Data::CountLines("ann.psn"), 2);
}

// One "People" line, and whether it must be indexed as a person.
struct PersonCase {
  const char* line;
  bool is_person;
};

// Lets gtest name a failing case by its line text.
void PrintTo(const PersonCase& c, std::ostream* out) {
  *out << '"' << c.line << '"';
}

class PersonLineTest : public testing::TestWithParam<PersonCase> {};

TEST_P(PersonLineTest, ValueEndingInPsnInAnyCaseIsAPerson) {
  WritePeople({GetParam().line});
  IndexPeople(kDir);
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "Person3") != "", GetParam().is_person)
      << ReadFile("Matrix");
}

// Trailing blanks and any letter case still count. A value with more after ".psn", a line with no
// "=", and an empty value are not persons.
INSTANTIATE_TEST_SUITE_P(
    Lines, PersonLineTest,
    testing::Values(PersonCase{"Bob=bob.psn", true}, PersonCase{"Bob=bob.Psn", true},
                    PersonCase{"Bob=bob.psn   ", true}, PersonCase{"Bob=BOB.PSN", true},
                    PersonCase{"Bob=bob.psn.txt", false}, PersonCase{"Bob=bob.ps", false},
                    PersonCase{"bob.psn", false}, PersonCase{"Bob=", false}));

// Trailing blanks are dropped both from the Matrix value and from the name of the databank that is
// made.
TEST(IndexPeopleTest, TrailingBlanksAreNotPartOfTheValue) {
  WritePeople({"Bob = bob.psn   "});
  IndexPeople(kDir);
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "Person3"), "bob.psn");
  EXPECT_TRUE(platform::FileExists(kDir + "\\bob.psn"));
}

// Matrix is written here without opening lines. "Person3" is removed and appended again with the
// new value, while "Person9" and "World1" from the earlier start stay where they are.
TEST(IndexPeopleTest, KeepsHigherNumbersFromAnEarlierStart) {
  WritePeople({"Ann=ann.psn"});
  testenv::WriteHostFile(HostFile("Matrix"),
                         "Person3=old.psn\r\nPerson9=gone.psn\r\nWorld1=C:\\x.map\r\n");
  IndexPeople(kDir);
  // The rewritten entry moves to the end; the others stay.
  const std::string matrix = ReadFile("Matrix");
  EXPECT_TRUE(matrix.ends_with("\r\nPerson3=ann.psn\r\n")) << matrix;
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "Person9"), "gone.psn");
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "World1"), "C:\\x.map");
}

// Only north.map exists beforehand. south.map is indexed anyway and made as a databank. The
// returned names drop ".map", and each entry holds kDir, a backslash and the name.
TEST(IndexMapTest, IndexesTheMapUnderItsListPosition) {
  testenv::WriteHostFile(HostFile("north.map"), "");
  EXPECT_EQ(IndexMap(kDir, "north.map", 1), "north");
  EXPECT_EQ(IndexMap(kDir, "south.map", 2), "south");
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "World1"), "C:\\Program\\north.map");
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "World2"), "C:\\Program\\south.map");
  // Both are databanks now, the listed one repaired and the other made.
  EXPECT_EQ(Data::Query(kDir + "\\north.map", "INTERNAL FLAG"), "EXISTS!");
  EXPECT_EQ(Data::Query(kDir + "\\south.map", "INTERNAL FLAG"), "EXISTS!");
}

// The companion is looked for by bare name in the working folder, which holds sword.wdn here.
TEST(IndexWeaponTest, MakesTheCompanionWhenTheWorkingFolderHoldsTheWeaponFile) {
  // The tests run from the program folder.
  testenv::WriteHostFile(HostFile("sword.wdn"), "");
  EXPECT_EQ(IndexWeapon(kDir, "sword.wdn", 1), "sword");
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "Object1"), "C:\\Program\\sword.wdn");
  EXPECT_TRUE(platform::FileExists(kDir + "\\sword.wpn"));
}

// With C:\Temp as the working folder, only axe.wdn is found there, so only axe gets a companion.
// The Matrix entry still points at the program folder.
TEST(IndexWeaponTest, LooksForTheWeaponFileInTheWorkingFolderOnly) {
  testenv::WriteHostFile(HostFile("sword.wdn"), "");
  testenv::WriteHostFile(HostFile("axe.wdn"), "");
  // Another working folder that holds only an axe.wdn of its own.
  std::filesystem::current_path(testenv::Host("C:\\Temp"));
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\axe.wdn"), "");
  IndexWeapon(kDir, "sword.wdn", 1);
  IndexWeapon(kDir, "axe.wdn", 2);
  EXPECT_FALSE(platform::FileExists(kDir + "\\sword.wpn"));
  // The companion's name resolves against the program folder, like every databank name.
  EXPECT_TRUE(platform::FileExists(kDir + "\\axe.wpn"));
  EXPECT_FALSE(platform::FileExists("C:\\Temp\\axe.wpn"));
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "Object2"), "C:\\Program\\axe.wdn");
}

// The main menu's indexing of a game with two persons, a map and a weapon: whether Matrix
// already holds every entry must agree with whether indexing again leaves the file as it is.
struct ReindexCase {
  // Used as the test-name suffix and by PrintTo.
  const char* name;
  std::function<void()> change;  // what happens between the first start and the next
  bool holds = false;            // whether the next start finds every entry in place
};

void PrintTo(const ReindexCase& c, std::ostream* out) {
  *out << c.name;
}

class MatrixHoldsTest : public testing::TestWithParam<ReindexCase> {};

// The order must match IndexGame's writes (persons, then map, then weapon), because MatrixHolds
// wants the entries at the end of Matrix in this exact order.
std::vector<MatrixEntry> GameEntries() {
  std::vector<MatrixEntry> entries = PersonEntries(kDir);
  entries.push_back(MapEntry(kDir, "north.map", 1));
  entries.push_back(WeaponEntry(kDir, "sword.wdn", 1));
  return entries;
}

void IndexGame() {
  IndexPeople(kDir);
  IndexMap(kDir, "north.map", 1);
  IndexWeapon(kDir, "sword.wdn", 1);
}

// Inserts a line into Matrix after its two housekeeping lines.
void InsertIntoMatrix(const std::string& line) {
  std::string bytes = ReadFile("Matrix");
  // Finds the first "\r\n", then the next one after it. For "A\r\nB\r\nC" that is 1, then 4, so
  // second is 6, the start of "C", and the line is inserted there.
  const size_t second = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
  testenv::WriteHostFile(HostFile("Matrix"), bytes.insert(second, line + "\r\n"));
}

// Indexes once, applies the case's change, asks MatrixHolds, then indexes again and compares the
// bytes.
TEST_P(MatrixHoldsTest, HoldsExactlyWhenIndexingAgainWritesTheSameBytes) {
  WritePeople({"Ann = ann.psn", "Bo = bo.psn", "I = ann.psn"});
  testenv::WriteHostFile(HostFile("north.map"), "");
  testenv::WriteHostFile(HostFile("sword.wdn"), "");
  IndexGame();
  GetParam().change();
  const bool holds = MatrixHolds(kDir, GameEntries());
  EXPECT_EQ(holds, GetParam().holds);
  const std::string before = ReadFile("Matrix");
  IndexGame();
  Data::ClearCaches();
  // Holding must match "unchanged". For example, AnEntryAfter is not held, because the second run
  // moves the game's entries behind Object9.
  EXPECT_EQ(holds, ReadFile("Matrix") == before) << before << "\n--\n" << ReadFile("Matrix");
}

// Person4 is Bo's key (Ann 3, Bo 4, I 5). A key written before the entries, even in another case
// and with blanks, breaks holding. An unrelated Object9 before them does not.
INSTANTIATE_TEST_SUITE_P(
    Changes, MatrixHoldsTest,
    testing::Values(
        ReindexCase{"Nothing", [] {}, true},
        ReindexCase{"AnotherPerson",
                    [] {
                      std::string people = ReadFile("People");
                      testenv::WriteHostFile(HostFile("People"), people + "Cy = cy.psn\r\n");
                    }},
        ReindexCase{"AnEarlierLineUnderAKey", [] { InsertIntoMatrix("Person4=old.psn"); }},
        ReindexCase{"AnEarlierLineUnderAKeyInOtherCase",
                    [] { InsertIntoMatrix(" world1 = C:\\Program\\old.map"); }},
        ReindexCase{"AnotherEntryBefore", [] { InsertIntoMatrix("Object9=C:\\Program\\x.wdn"); },
                    true},
        ReindexCase{"AnEntryAfter",
                    [] {
                      testenv::WriteHostFile(HostFile("Matrix"),
                                             ReadFile("Matrix") + "Object9=C:\\Program\\x.wdn\r\n");
                    }},
        ReindexCase{"TheLastLineOpen",
                    [] {
                      std::string bytes = ReadFile("Matrix");
                      // Drops the final "\r\n", so the last line has no line end.
                      testenv::WriteHostFile(HostFile("Matrix"), bytes.substr(0, bytes.size() - 2));
                    }},
        ReindexCase{"NoMatrix", [] { std::filesystem::remove(HostFile("Matrix")); }}),
    [](const testing::TestParamInfo<ReindexCase>& info) { return std::string(info.param.name); });

// Exactly four characters are cut, whatever they are. ".map" becomes "" and "" stays "".
TEST(WithoutExtensionTest, DropsTheLastFourCharacters) {
  EXPECT_EQ(WithoutExtension("north.map"), "north");
  EXPECT_EQ(WithoutExtension("a.MAP"), "a");
  EXPECT_EQ(WithoutExtension(".map"), "");
  EXPECT_EQ(WithoutExtension(""), "");
}

}  // namespace
}  // namespace vorrik_main

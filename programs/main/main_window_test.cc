/*
 * Tests MainWindow inside a window-test fixture. Each test writes a small game into kDir through
 * host paths, then calls Load or Unload, clicks controls, or calls the tick methods directly. It
 * then checks the window's lists, the Matrix, People and person databanks, the status entries and
 * the router's input queue. TurnTest loads a game before each test and counts turns from the
 * queue's lines. ProgramButtonTest and the program-button tests install a helper registrant as the
 * program behind an app name, so that a click really starts a process and the test can then wait
 * for that process's status entries.
 */
#include "programs/main/main_window.h"

#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/link/settings.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"
#include "framework/qt/file_list.h"
#include "framework/qt/frame.h"
#include "framework/qt/window_test_fixture.h"
#include "framework/status/status.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace vorrik_main {
namespace {

// This is the folder that Load reads as the program folder here: the load test expects the file
// lists to point at it and the registered path to lie in it.
const std::string kDir = "C:\\Program";

using gametest::SetStatus;
using gametest::Status;

// Joins a game-style name to kDir with a backslash, as the game's own paths are written, and maps
// the result to the host file.
std::string HostFile(const std::string& name) {
  return testenv::Host(kDir + "\\" + name);
}
std::string ReadFile(const std::string& name) {
  return testenv::ReadHostFile(HostFile(name));
}
void WriteFile(const std::string& name, const std::string& bytes) {
  testenv::WriteHostFile(HostFile(name), bytes);
}

// Copies the item texts in list order, so that a whole list compares with a vector in one
// EXPECT_EQ.
std::vector<std::string> ListTexts(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

class MainWindowTest : public qttest::WindowTest<MainWindow> {
 protected:
  // A small game: Ann is the player, two maps and one weapon.
  void WriteGame() {
    // Makes sure the People databank exists first, so that the read on the next line returns its
    // current bytes and the two entries are appended to them.
    Data::EnsureDatabank(kDir + "\\People");
    // After Load these two lines are expected in the Matrix as Person3 and Person4, and MyPerson()
    // is expected to report ann.psn.
    WriteFile("People", ReadFile("People") + "Ann = ann.psn\r\nI = ann.psn\r\n");
    WriteFile("north.map", "Title=North\r\n");
    WriteFile("south.map", "Title=South\r\n");
    WriteFile("sword.wdn", "Title=Sword\r\n");
  }
};

// This is one row of the layout table. kind is a class name checked with inherits(), and text is
// the caption or box text expected, or empty for lists.
struct ControlCase {
  const char* name;
  const char* kind;
  const char* text;
  QRect place;  // relative to the window's client area or to the frame that holds the control
};

TEST_F(MainWindowTest, ControlsStandAtTheirPlacesWithTheirTexts) {
  const ControlCase controls[] = {
      {"World", "QPushButton", "Vorrik World travel", QRect(16, 24, 153, 33)},
      {"City", "QPushButton", "Vorrik City", QRect(16, 64, 153, 33)},
      {"Weapons", "QPushButton", "Vorrik Weaponsmith", QRect(16, 104, 153, 33)},
      {"Combat", "QPushButton", "Vorrik Combat", QRect(16, 144, 153, 33)},
      {"Maps", "QListWidget", "", QRect(208, 32, 241, 69)},
      {"Weapon", "QListWidget", "", QRect(208, 128, 241, 69)},
      {"WorldFiles", "qt_hooks::FileList", "", QRect(336, 40, 105, 45)},
      {"WeaponFiles", "qt_hooks::FileList", "", QRect(336, 136, 105, 45)},
      {"ButtonEndTurn", "QRadioButton", "Turn based game", QRect(16, 16, 153, 17)},
      {"EndTurn", "QPushButton", "End turn", QRect(16, 32, 153, 33)},
      {"AutoEndTurn", "QRadioButton", "Time based game", QRect(16, 72, 153, 17)},
      {"tTurnTime", "QLineEdit", "10", QRect(128, 88, 49, 19)},
      {"Computers", "QListWidget", "", QRect(8, 16, 153, 89)},
      {"Join", "QPushButton", "Join...", QRect(168, 16, 65, 25)},
      {"Leave", "QPushButton", "Leave", QRect(168, 48, 65, 25)},
      {"Attack", "QPushButton", "Attack", QRect(168, 80, 65, 25)},
  };
  for (const ControlCase& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* widget = Find<QWidget>(c.name);
    if (widget == nullptr) continue;
    EXPECT_EQ(widget->geometry(), c.place);
    const std::string kind = c.kind;
    // The file lists are list boxes of our own, without a meta-object of their own.
    if (kind != "qt_hooks::FileList") {
      EXPECT_TRUE(widget->inherits(c.kind)) << widget->metaObject()->className();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text().toStdString(), c.text);
    } else if (kind == "QLineEdit") {
      EXPECT_EQ(qobject_cast<QLineEdit*>(widget)->text().toStdString(), c.text);
    } else if (kind == "qt_hooks::FileList") {
      // This uses dynamic_cast because qobject_cast needs the class's own meta-object.
      // dynamic_cast goes by C++ type information alone.
      EXPECT_NE(dynamic_cast<qt_hooks::FileList*>(widget), nullptr);
      // MainWindow hides both file lists as soon as it builds them. They only feed the visible
      // Maps and Weapon lists.
      EXPECT_TRUE(widget->isHidden());
    } else {
      EXPECT_NE(qobject_cast<QListWidget*>(widget), nullptr);
    }
  }
  // The patterns decide which files Load indexes: *.map files become World entries and *.wdn files
  // become Object entries.
  EXPECT_EQ(Find<qt_hooks::FileList>("WorldFiles")->Pattern(), "*.map");
  EXPECT_EQ(Find<qt_hooks::FileList>("WeaponFiles")->Pattern(), "*.wdn");
}

TEST_F(MainWindowTest, ProgramButtonsAndTurnControlSitInTheirFrames) {
  // The frames are placed with empty names, so each one is found as the parent of a named control
  // inside it.
  QWidget* buttons = Find<QWidget>("World")->parentWidget();
  EXPECT_EQ(buttons->geometry(), QRect(16, 8, 185, 193));
  for (const char* name : {"City", "Weapons", "Combat"})
    EXPECT_EQ(Find<QWidget>(name)->parentWidget(), buttons) << name;
  QWidget* turns = Find<QWidget>("EndTurn")->parentWidget();
  EXPECT_EQ(turns->geometry(), QRect(264, 208, 185, 113));
  for (const char* name : {"ButtonEndTurn", "AutoEndTurn", "tTurnTime"})
    EXPECT_EQ(Find<QWidget>(name)->parentWidget(), turns) << name;

  bool multiplayer = false;
  // Only the Multiplayer frame is given a caption, so the caption is what picks it out among the
  // window's frames.
  for (const qt_hooks::Frame* frame : window_.findChildren<qt_hooks::Frame*>())
    if (frame->Caption() == "Multiplayer") {
      multiplayer = true;
      EXPECT_EQ(frame->geometry(), QRect(16, 208, 241, 113));
      // It holds the list of the computers of the game and the buttons that act on it.
      EXPECT_EQ(frame->children().size(), 4);
      for (const char* name : {"Computers", "Join", "Leave", "Attack"})
        EXPECT_EQ(Find<QWidget>(name)->parentWidget(), frame) << name;
    }
  EXPECT_TRUE(multiplayer);
}

TEST_F(MainWindowTest, LabelsShowTheirTextsAtTheirPlaces) {
  const struct {
    const char* text;
    QPoint place;
    // "Window" is the window's own object name, as checked below. An empty name means the label's
    // parent is the unnamed turn-control frame.
    const char* parent;
  } labels[] = {{"Maps:", QPoint(208, 16), "Window"},
                {"Weapons:", QPoint(208, 112), "Window"},
                {"1 day lasts # seconds:", QPoint(16, 88), ""}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.text);
    const QLabel* found = nullptr;
    for (const QLabel* label : window_.findChildren<QLabel*>())
      if (label->text() == l.text) found = label;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->pos(), l.place);
    EXPECT_EQ(found->parentWidget()->objectName().toStdString(), l.parent);
    // Each label is expected to be sized to fit its text rather than given a fixed size.
    EXPECT_EQ(found->size(), found->sizeHint());
  }
  const QLabel* hint = nullptr;
  for (const QLabel* label : window_.findChildren<QLabel*>())
    if (label->text() == "Click up here to quit ;) ^^^^") hint = label;
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->alignment() & Qt::AlignRight);
  EXPECT_EQ(hint->y(), 0);
  // right() is the last pixel column of the label, so width() - 1 is the rightmost column still
  // inside the window. MainWindow moves the hint to min(335, width() - hint width) to keep it
  // there.
  EXPECT_LE(hint->geometry().right(), window_.width() - 1);
}

TEST_F(MainWindowTest, WindowHasAFixedSizeAndNoMaximizeButton) {
  EXPECT_EQ(window_.objectName(), "Window");
  ExpectFixedWindow("Vorrik game -- Main menu", QSize(465, 337));
  EXPECT_FALSE(window_.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window_.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(MainWindowTest, TurnControlStartsTurnBasedWithTheTimerStopped) {
  EXPECT_TRUE(Find<QRadioButton>("ButtonEndTurn")->isChecked());
  EXPECT_FALSE(Find<QRadioButton>("AutoEndTurn")->isChecked());
  auto* timer = Find<QTimer>("AutoTurn");
  EXPECT_EQ(timer->interval(), 1000);
  // The timer only runs after "Time based game" is chosen, so a fresh window must not end any
  // turns on its own.
  EXPECT_FALSE(timer->isActive());
  auto* turn_time = Find<QLineEdit>("tTurnTime");
  EXPECT_FALSE(turn_time->hasFrame());
  EXPECT_EQ(turn_time->palette().color(QPalette::Base),
            turn_time->palette().color(QPalette::Button));
}

TEST_F(MainWindowTest, LoadBuildsTheDatabankStructureAndRegisters) {
  WriteGame();
  window_.Load();

  // The folder is published with a trailing backslash, so other programs can append a file name to
  // it directly.
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Vorrik databanks at"), "C:\\Program\\");
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Vorrik matrix"), "C:\\Program\\Matrix");
  const std::string matrix = ReadFile("Matrix");
  // Each entry is searched for with its CR LF ending, so a match cannot be a prefix of a longer
  // value.
  for (const char* line :
       {"Person3=ann.psn\r\n", "Person4=ann.psn\r\n", "World1=C:\\Program\\north.map\r\n",
        "World2=C:\\Program\\south.map\r\n", "Object1=C:\\Program\\sword.wdn\r\n"})
    EXPECT_NE(matrix.find(line), std::string::npos) << line << " in\n" << matrix;
  EXPECT_EQ(window_.MyPerson(), "ann.psn");
  EXPECT_EQ(ListTexts(Find<QListWidget>("Maps")), (std::vector<std::string>{"north", "south"}));
  EXPECT_EQ(ListTexts(Find<QListWidget>("Weapon")), (std::vector<std::string>{"sword"}));
  EXPECT_EQ(Find<qt_hooks::FileList>("WorldFiles")->Path(), kDir);
  EXPECT_EQ(Find<qt_hooks::FileList>("WeaponFiles")->FileCount(), 1);
  // The entries listed here show which databanks Load creates or marks. Note that sword.wpn is a
  // companion of sword.wdn; the later working-folder test shows it is not made when the working
  // folder is elsewhere.
  for (const char* made : {"ann.psn", "sword.wpn", "north.map", "sword.wdn"})
    EXPECT_EQ(Data::Query(kDir + "\\" + made, "INTERNAL FLAG"), "EXISTS!") << made;
  // Entries already in a listed file stay.
  EXPECT_EQ(Data::Query(kDir + "\\north.map", "Title"), "North");

  EXPECT_EQ(Status("Vorrik running"), "Yes");
  EXPECT_EQ(Status("Vorrik Author"), "Tavo Renn of Quorvel");
  EXPECT_EQ(Status("Vorrik ID"), "ZUN game Vorrik -- Main menu v100");
  // The path is checked to be set, under the test program's name, alongside the other status
  // entries written at load.
  EXPECT_EQ(Status("Vorrik path"), "C:\\Program\\TestProgram.EXE");
}

TEST_F(MainWindowTest, MultiplayerFrameShowsTheComputersAndFollowsTheirChanges) {
  window_.Load();
  auto* computers = Find<QListWidget>("Computers");
  EXPECT_EQ(ListTexts(computers),
            (std::vector<std::string>{"This computer only: no broker joined"}));
  EXPECT_TRUE(Find<QTimer>("Presence")->isActive());

  // The computer joins a game; its router runs (this process holds the registration) and hears
  // the others.
  SetStatus("Local ID", "PC1");
  // Setting a broker host makes this computer count as joined to a game, so the list shows the
  // presence entries that follow.
  Data::Set(Link::SettingsDatabank(), "Broker host", "127.0.0.1");
  STATUS::RegisterApplication(Link::kRouterAppName);
  Data::Set(Link::PresenceDatabank(), "PC1", "online");
  Data::Set(Link::PresenceDatabank(), "PC2", "online");
  // True once the list shows `texts`, as the window's presence timer fills it.
  auto shows = [&](const std::vector<std::string>& texts) {
    // Events are processed inside the wait so that the one-second Presence timer can fire and
    // refill the list.
    return testenv::WaitFor([&] {
      QCoreApplication::processEvents();
      return ListTexts(computers) == texts;
    });
  };
  EXPECT_TRUE(shows({"PC1 (this computer): online", "PC2: online"}))
      << ListTexts(computers).front();
  Data::Set(Link::PresenceDatabank(), "PC2", "offline");
  EXPECT_TRUE(shows({"PC1 (this computer): online", "PC2: offline"}))
      << ListTexts(computers).back();
  STATUS::UnregisterApplication(Link::kRouterAppName);
}

TEST_F(MainWindowTest, LoadFromAnotherWorkingFolderMakesNoWeaponCompanion) {
  WriteGame();
  // Only the working folder moves. Load still reads kDir as the program folder, so the lists and
  // the Matrix come out as before.
  std::filesystem::current_path(testenv::Host("C:\\Temp"));
  window_.Load();
  EXPECT_EQ(ListTexts(Find<QListWidget>("Weapon")), (std::vector<std::string>{"sword"}));
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "Object1"), "C:\\Program\\sword.wdn");
  // The companion is looked for in kDir because that is where it would stand when the working
  // folder is the program folder.
  EXPECT_FALSE(platform::FileExists(kDir + "\\sword.wpn"));
}

TEST_F(MainWindowTest, LoadOfAnEmptyFolderLeavesTheListsEmpty) {
  window_.Load();
  // With no People entries, no person is chosen and MyPerson() stays empty.
  EXPECT_EQ(window_.MyPerson(), "");
  EXPECT_EQ(Find<QListWidget>("Maps")->count(), 0);
  EXPECT_EQ(Find<QListWidget>("Weapon")->count(), 0);
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "World1"), "");
  // Load still creates the People databank and registers the program, even when the folder holds
  // no game files at all.
  EXPECT_EQ(Data::Query(kDir + "\\People", "INTERNAL FLAG"), "EXISTS!");
  EXPECT_EQ(Status("Vorrik running"), "Yes");
}

TEST_F(MainWindowTest, AMapWithALetterBeyondAsciiIsListedAndIndexedByItsName) {
  // On disk the names are UTF-8; the game keeps them in Windows-1252 and shows them as written.
  WriteFile("N\xf6rthreach.map", "Title=North\r\n");  // N\xc3\xb6rthreach.map on disk
  // A name Windows-1252 cannot write.
  testenv::WriteHostFile(testenv::Root() + "/c/Program/\xe4\xb8\xad.map", "Title=?\r\n");
  window_.Load();
  // The list shows the name in UTF-8, while the Matrix entry on the next line holds it in
  // Windows-1252.
  EXPECT_EQ(ListTexts(Find<QListWidget>("Maps")), (std::vector<std::string>{"N\xc3\xb6rthreach"}));
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "World1"), "C:\\Program\\N\xf6rthreach.map");
  // The file whose name Windows-1252 cannot write gets no World entry, so only one map is indexed.
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "World2"), "");
  // Indexing leaves the file under its UTF-8 name on disk and does not rename it.
  EXPECT_TRUE(std::filesystem::exists(testenv::Root() + "/c/Program/N\xc3\xb6rthreach.map"));
  EXPECT_EQ(Data::Query(kDir + "\\N\xf6rthreach.map", "Title"), "North");
  EXPECT_EQ(Data::Query(kDir + "\\N\xf6rthreach.map", "INTERNAL FLAG"), "EXISTS!");
}

// The sample game in game/ as the three windows read it.
TEST_F(MainWindowTest, SampleGameLoadsWithItsMapsWeaponsAndPlayer) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(VORRIK_GAME_DIR)) {
    const std::string name = entry.path().filename().string();
    // Subfolders and dot-files in the sample folder are neither copied nor checked.
    if (!entry.is_regular_file() || name[0] == '.') continue;
    names.push_back(name);
    const std::string bytes = testenv::ReadHostFile(entry.path().string());
    SCOPED_TRACE(name);
    // Written by the store's rules: every line ends in CR LF.
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    // Every LF must follow a CR. The lf > 0 test keeps a LF at the very start of the file from
    // reading before the buffer.
    for (size_t lf = bytes.find('\n'); lf != std::string::npos; lf = bytes.find('\n', lf + 1))
      EXPECT_TRUE(lf > 0 && bytes[lf - 1] == '\r') << "bare LF at " << lf;
    WriteFile(name, bytes);
  }
  std::vector<std::string> before;
  // This snapshot is taken before Load, so the comparison below can catch any rewrite of a shipped
  // file.
  for (const std::string& name : names) before.push_back(ReadFile(name));

  window_.Load();

  EXPECT_EQ(ListTexts(Find<QListWidget>("Maps")),
            (std::vector<std::string>{"Northreach", "Southmarch"}));
  EXPECT_EQ(ListTexts(Find<QListWidget>("Weapon")),
            (std::vector<std::string>{"Longsword", "Warhammer"}));
  EXPECT_EQ(window_.MyPerson(), "tavo.psn");
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "Person5"), "brannoc.psn");
  EXPECT_EQ(Data::Query(kDir + "\\Matrix", "Object2"), "C:\\Program\\Warhammer.wdn");
  // Loading changes none of the shipped databanks: each already carries its housekeeping lines.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadFile(names[i]), before[i]) << names[i];

  // Every person that "People" names has the values the game's windows read. The others have
  // moved today; the player has not, so that the first day begins with a journey.
  for (int n = 1; n <= Data::CountLines(kDir + "\\People"); ++n) {
    const std::string person = Data::QueryByLineNumber(kDir + "\\People", n).Value;
    // Only values whose upper-cased form ends in PSN are persons, so "tavo.psn" and "TAVO.PSN"
    // both count.
    if (!platform::UpperCase(person).ends_with("PSN")) continue;
    for (const char* key :
         {"World X", "World Y", "Speed", "TotalAttack", "TotalDefense", "Power", "Map", "Gold"})
      EXPECT_NE(Data::Query(person, key), "") << person << " " << key;
    // The player must not be marked Moved, and every other person must be marked "Yes".
    EXPECT_EQ(Data::Query(person, "Moved"), person == window_.MyPerson() ? "" : "Yes") << person;
  }
  for (const std::string& weapon : platform::ListFiles(kDir, "*.wdn")) {
    // The last four characters are swapped for ".wpn", so "Longsword.wdn" gives "Longsword.wpn".
    const std::string companion = weapon.substr(0, weapon.size() - 4) + ".wpn";
    for (const char* key : {"Attack", "Defense", "Weight"})
      EXPECT_NE(Data::Query(companion, key), "") << companion << " " << key;
  }

  // Cities: one at the player's place (written with a decimal point), others elsewhere.
  const double x = platform::LeadingNumber(Data::Query("tavo.psn", "World X"));
  const double y = platform::LeadingNumber(Data::Query("tavo.psn", "World Y"));
  std::vector<std::string> local, elsewhere;
  bool decimal = false;
  const std::vector<std::string> cities = platform::ListFiles(kDir, "*.cty");
  EXPECT_GE(cities.size(), 3u);
  for (const std::string& city : cities) {
    const std::string cx = Data::Query(city, "World X");
    const std::string cy = Data::Query(city, "World Y");
    // This becomes true if at least one city writes a coordinate with a decimal point, which the
    // sample game is expected to contain.
    decimal = decimal || cx.find('.') != std::string::npos || cy.find('.') != std::string::npos;
    // A city counts as local only when both of its coordinates equal the player's exactly.
    const bool here = platform::LeadingNumber(cx) == x && platform::LeadingNumber(cy) == y;
    (here ? local : elsewhere).push_back(city);
  }
  EXPECT_EQ(local, (std::vector<std::string>{"Quorvel.cty"}));
  EXPECT_FALSE(elsewhere.empty());
  EXPECT_TRUE(decimal);
}

// Installs the registrant as the program behind an app name.
void InstallRegistrant(const std::string& app) {
  const std::string folder = testenv::Host("C:\\Apps");
  std::filesystem::create_directories(folder);
  // skip_existing lets several app names in one test share a single copy of the registrant.
  std::filesystem::copy_file(VORRIK_TEST_REGISTRANT, folder + "/Registrant",
                             std::filesystem::copy_options::skip_existing);
  // Registering the path under the app name is what lets EnsureRunning find a program to start for
  // it.
  SetStatus(app + " path", "C:\\Apps\\Registrant.EXE");
}

struct ButtonCase {
  const char* button;
  const char* app;
};

// This gives gtest the button's name to print for each instance of the parameterized test.
void PrintTo(const ButtonCase& c, std::ostream* out) {
  *out << c.button;
}

class ProgramButtonTest : public MainWindowTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ProgramButtonTest, StartsTheRegisteredProgramInANormalActiveWindow) {
  const std::string app = GetParam().app;
  InstallRegistrant(app);
  // The registrant inherits this environment; the checks below expect it to register under this
  // app name.
  setenv("VORRIK_TEST_APP_NAME", app.c_str(), 1);
  QTest::mouseClick(Find<QPushButton>(GetParam().button), Qt::LeftButton);
  // The click returns once the started program has registered.
  EXPECT_EQ(Status(app + " running"), "Yes");
  // The wait lets the Show state entry appear, since the click returns only once "running" is set.
  EXPECT_TRUE(testenv::WaitFor([&] { return Status(app + " Show state") != ""; }));
  // "1" is the show state that BuildProgramButtons passes to EnsureRunning for every button.
  EXPECT_EQ(Status(app + " Show state"), "1");
}

INSTANTIATE_TEST_SUITE_P(Buttons, ProgramButtonTest,
                         testing::Values(ButtonCase{"World", "Vorrik World"},
                                         ButtonCase{"City", "Vorrik City"},
                                         ButtonCase{"Weapons", "Vorrik Weapons"},
                                         ButtonCase{"Combat", "Vorrik Combat"}));

TEST_F(MainWindowTest, ProgramButtonDoesNothingForAProgramNotInstalled) {
  QTest::mouseClick(Find<QPushButton>("World"), Qt::LeftButton);
  // With no path registered for the app, a click starts nothing, and neither status entry is
  // written.
  EXPECT_EQ(Status("Vorrik World running"), "");
  EXPECT_EQ(Status("Vorrik World path"), "");
}

TEST_F(MainWindowTest, ProgramButtonStartsNothingForAProgramThatRuns) {
  InstallRegistrant("Vorrik Combat");
  SetStatus("Vorrik Combat running", "Yes");
  // This process is the live program behind the registration.
  ASSERT_TRUE(STATUS::ClaimOneCopy("Vorrik Combat"));
  setenv("VORRIK_TEST_APP_NAME", "Vorrik Combat", 1);
  QTest::mouseClick(Find<QPushButton>("Combat"), Qt::LeftButton);
  // A program started by the next click runs after any that this click could have started.
  InstallRegistrant("Vorrik City");
  setenv("VORRIK_TEST_APP_NAME", "Vorrik City", 1);
  QTest::mouseClick(Find<QPushButton>("City"), Qt::LeftButton);
  ASSERT_TRUE(testenv::WaitFor([] { return Status("Vorrik City Show state") != ""; }));
  // A started Combat would have written its show state before City did. An empty value here
  // therefore means none was started.
  EXPECT_EQ(Status("Vorrik Combat Show state"), "");
}

TEST_F(MainWindowTest, ProgramButtonStartsAgainAProgramThatDied) {
  // "Yes" is left from a program that was killed: nothing holds its place any more.
  InstallRegistrant("Vorrik Combat");
  // Unlike the test above, nothing claims the copy, so the leftover "Yes" must not stop a new
  // start.
  SetStatus("Vorrik Combat running", "Yes");
  setenv("VORRIK_TEST_APP_NAME", "Vorrik Combat", 1);
  QTest::mouseClick(Find<QPushButton>("Combat"), Qt::LeftButton);
  ASSERT_TRUE(testenv::WaitFor([] { return Status("Vorrik Combat Show state") != ""; }));
  EXPECT_EQ(Status("Vorrik Combat Show state"), "1");
  EXPECT_TRUE(STATUS::IsRunning("Vorrik Combat"));
}

class TurnTest : public MainWindowTest {
 protected:
  void SetUp() override {
    WriteGame();
    // ann.psn is rewritten with a position and Moved=Yes, so a test can see an end of turn clear
    // Moved and keep the other lines.
    WriteFile("ann.psn", "World X=3\r\nWorld Y=4\r\nMoved=Yes\r\n");
    // End-of-turn messages go to this queue file, which Turns() reads.
    Data::Set("C:\\FileLoc", "ZUNC PO Input", "C:\\Temp\\router.in");
    // PC7 is the ID that the expected end-of-turn lines carry.
    SetStatus("Local ID", "PC7");
    window_.Load();
  }

  // Each turn adds six text lines to the queue for its three messages, so the number of turns is
  // the line count divided by six.
  static size_t Turns() { return gametest::QueueTextLines("C:\\Temp\\router.in").size() / 6; }
};

TEST_F(TurnTest, EndTurnClearsMovedAndSendsThreeMessages) {
  const float before = platform::SecondsSinceMidnight();
  QTest::mouseClick(Find<QPushButton>("EndTurn"), Qt::LeftButton);
  const float after = platform::SecondsSinceMidnight();

  const std::string person = ReadFile("ann.psn");
  EXPECT_EQ(person.find("Moved"), std::string::npos) << person;
  EXPECT_TRUE(person.starts_with("World X=3\r\nWorld Y=4\r\n")) << person;
  EXPECT_EQ(gametest::QueueTextLines("C:\\Temp\\router.in"), gametest::EndOfTurnLines("PC7"));
  // After midnight the clock restarts from zero, so after < before and the bounds cannot be
  // checked.
  if (after >= before) {  // not across midnight
    EXPECT_GE(window_.LastTurnTime(), static_cast<int32_t>(before));
    // The last turn time is the reading rounded to a whole second, for example 5020.75 giving
    // 5021, so it may exceed after by one.
    EXPECT_LE(window_.LastTurnTime(), static_cast<int32_t>(after) + 1);
  }
}

TEST_F(TurnTest, OptionButtonsStartAndStopTheTurnTimer) {
  auto* timer = Find<QTimer>("AutoTurn");
  QTest::mouseClick(Find<QRadioButton>("AutoEndTurn"), Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(Find<QRadioButton>("AutoEndTurn")->isChecked());
  EXPECT_TRUE(timer->isActive());
  QTest::mouseClick(Find<QRadioButton>("ButtonEndTurn"), Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_FALSE(timer->isActive());
  // "End turn" still ends a turn at once in a turn-based game.
  QTest::mouseClick(Find<QPushButton>("EndTurn"), Qt::LeftButton);
  // The turn timer is stopped by now, so only the click can have put this one turn in the queue.
  EXPECT_EQ(Turns(), 1u);
}

// A click on the option already chosen changes nothing in the timer's rhythm: the time to the
// next tick keeps running down, and the interval stays a second.
TEST_F(TurnTest, ClickOnTheChosenTimeBasedOptionKeepsTheTimersPhase) {
  auto* timer = Find<QTimer>("AutoTurn");
  auto* option = Find<QRadioButton>("AutoEndTurn");
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, 8));
  ASSERT_TRUE(timer->isActive());
  // Waiting until half the interval has passed means a restarted timer would show its remaining
  // time jump back towards 1000.
  ASSERT_TRUE(QTest::qWaitFor([&] { return timer->remainingTime() <= 500; }, 10000));
  const int remaining = timer->remainingTime();
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(option->isChecked());
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_LE(timer->remainingTime(), remaining);
}

// The player clicks "Time based game" again and again, faster than the timer ticks, as in a
// game where the option is clicked about four times a second: the turns still end at the ticks
// of a timer that started with the first click. With "0" seconds every tick ends a turn.
TEST_F(TurnTest, TurnsEndOnTimeWhileTheChosenOptionIsClickedAgainAndAgain) {
  // With 0 seconds, every tick that comes after the last turn's second ends a turn, so turns
  // follow the timer's ticks.
  Find<QLineEdit>("tTurnTime")->setText("0");
  auto* option = Find<QRadioButton>("AutoEndTurn");
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, 8));

  int clicks = 0;
  std::vector<int> clicks_at_ticks;
  QTimer clicker;
  // A precise timer keeps the clicks close to 250 ms apart, which the upper bounds below rely on.
  clicker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, 8));
    ++clicks;
  });
  // This records how many clicks had been made by each tick of the turn timer.
  QObject::connect(Find<QTimer>("AutoTurn"), &QTimer::timeout,
                   [&] { clicks_at_ticks.push_back(clicks); });
  clicker.start(250);
  ASSERT_TRUE(QTest::qWaitFor([] { return Turns() >= 2; }, 10000)) << clicks << " clicks";
  clicker.stop();

  // Timers fire in the order in which they are due, and an overdue timer fires once, so however
  // slowly the machine runs: a click comes before each tick, and a second holds at most four
  // clicks 250 ms apart (five with the turn timer's coarse slack of 5 %). A tick that each click
  // put off would not come at all.
  ASSERT_GE(clicks_at_ticks.size(), 2u);
  EXPECT_GE(clicks_at_ticks[0], 1);
  EXPECT_LE(clicks_at_ticks[0], 5);
  EXPECT_GE(clicks_at_ticks[1] - clicks_at_ticks[0], 1);
  EXPECT_LE(clicks_at_ticks[1] - clicks_at_ticks[0], 5);
  EXPECT_TRUE(option->isChecked());
}

TEST_F(TurnTest, TimedTurnsWithTenSecondsEndAfterMoreThanTenSeconds) {
  // No turn has ended in this run: the first tick ends one.
  window_.AutoTurnTickAt(5000.25f);
  EXPECT_EQ(Turns(), 1u);
  EXPECT_EQ(window_.LastTurnTime(), 5000);
  EXPECT_EQ(Data::Query("ann.psn", "Moved"), "");
  // Ticks are traced from the last turn at 5000. At 5010.0 the difference is exactly 10, which is
  // not more than 10, so no turn ends. At 5010.25 a turn ends and 5010 is stored. At 5020.75 the
  // difference is 10.75, so a turn ends and the reading is rounded to 5021.
  const struct {
    float now;
    size_t turns;
    int32_t last_turn_time;
  } ticks[] = {{5001.25f, 1, 5000}, {5009.25f, 1, 5000}, {5010.0f, 1, 5000},
               {5010.25f, 2, 5010}, {5011.25f, 2, 5010}, {5020.75f, 3, 5021}};
  for (const auto& tick : ticks) {
    SCOPED_TRACE(tick.now);
    window_.AutoTurnTickAt(tick.now);
    EXPECT_EQ(Turns(), tick.turns);
    EXPECT_EQ(window_.LastTurnTime(), tick.last_turn_time);
  }
}

TEST_F(TurnTest, TimedTurnsWithAnEmptyBoxEndAtNearlyEveryTick) {
  Find<QLineEdit>("tTurnTime")->clear();
  const struct {
    float now;
    size_t turns;
  } ticks[] = {{5000.25f, 1}, {5001.25f, 2}, {5001.75f, 3}, {5002.0f, 3}, {5003.0f, 4}};
  for (const auto& tick : ticks) {
    SCOPED_TRACE(tick.now);
    window_.AutoTurnTickAt(tick.now);
    EXPECT_EQ(Turns(), tick.turns);
  }
}

TEST_F(TurnTest, TheRunningTimerEndsTurnsInATimeBasedGame) {
  // Ctrl+A selects the whole "10", so the typed text replaces it with one that is not a number.
  QTest::keyClick(Find<QLineEdit>("tTurnTime"), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(Find<QLineEdit>("tTurnTime"), "soon");
  QTest::mouseClick(Find<QRadioButton>("AutoEndTurn"), Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(testenv::WaitFor([] {
    QCoreApplication::processEvents();
    return Turns() >= 1;
  }));
}

TEST_F(MainWindowTest, UnloadLeavesVorrikNotRunning) {
  window_.Load();
  ASSERT_EQ(Status("Vorrik running"), "Yes");
  window_.Unload();
  EXPECT_EQ(Status("Vorrik running"), "No");
  // Unloading only sets "running" to "No". The registered path stays, so the program can still be
  // started again.
  EXPECT_EQ(Status("Vorrik path"), "C:\\Program\\TestProgram.EXE");
}

TEST_F(MainWindowTest, ClosingTheWindowUnregistersAndEndsTheProgram) {
  window_.Load();
  window_.show();
  // EXPECT_EXIT runs close() in a child process, and closing the window ends that child with code
  // 0.
  EXPECT_EXIT(window_.close(), testing::ExitedWithCode(0), "");
  // Dropping the cached value makes the next read fetch the entry that the child process wrote.
  Data::Decache("Vorrik running");
  EXPECT_EQ(Status("Vorrik running"), "No");
}

}  // namespace
}  // namespace vorrik_main

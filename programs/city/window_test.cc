// The city window, built offscreen in the test's own ZUN_ROOT (program folder "C:\Program").
#include "programs/city/window.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/qt/frame.h"
#include "framework/qt/window_test_fixture.h"
#include "framework/status/status.h"
#include "programs/city/city.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace city {
namespace {

using gametest::kPlayerDatabank;
using gametest::WriteDatabank;

constexpr char kQueue[] = "C:\\Program\\Vorrik City.interface.POF";
constexpr char kRouterQueue[] = "C:\\Program\\router.POF";

class CityWindowTest : public qttest::WindowTest<Window> {
 protected:
  std::string Caption() { return Find<qt_hooks::Frame>("Frame2")->Caption().toStdString(); }

  // A game folder "C:\Game\" published as the main menu does, the player at (x, y).
  void WriteGame(const std::string& x, const std::string& y) {
    gametest::PublishGame();
    MovePlayer(x, y);
  }
  void MovePlayer(const std::string& x, const std::string& y) {
    Data::Set(kPlayerDatabank, "World X", x);
    Data::Set(kPlayerDatabank, "World Y", y);
  }

  const gametest::Messaging messaging_{kAppName, kQueue, kRouterQueue};
  int Interval() { return Find<QTimer>("Reciever")->interval(); }
};

TEST_F(CityWindowTest, IsLaidOutWithItsDesignTimeTexts) {
  ExpectFixedWindow("Vorrik game -- City managment", QSize(537, 329));

  struct Control {
    const char* name;
    const char* parent;
    QRect place;  // pixels, 15 twips each
    bool hidden;
  } controls[] = {
      {"Frame2", "Window", {8, 8, 169, 153}, false},
      {"Picture1", "Window", {184, 8, 153, 153}, false},
      {"Frame1", "Window", {344, 8, 185, 153}, false},
      {"Frame3", "Window", {8, 168, 369, 121}, false},
      {"Frame4", "Window", {384, 168, 145, 121}, false},
      {"Storage", "Frame4", {8, 16, 129, 95}, false},
      {"Revisit", "Window", {384, 296, 145, 25}, false},
      {"CityFiles", "Window", {0, 288, 121, 32}, true},
  };
  for (const Control& c : controls) {
    if (QWidget* control = ExpectPlaced(c.name, c.parent, c.hidden)) {
      EXPECT_EQ(control->geometry(), c.place) << c.name;
    }
  }
  EXPECT_EQ(Caption(), "");
  EXPECT_EQ(Find<qt_hooks::Frame>("Frame1")->Caption().toStdString(), "");
  EXPECT_EQ(Find<qt_hooks::Frame>("Frame3")->Caption().toStdString(), "");
  EXPECT_EQ(Find<qt_hooks::Frame>("Frame4")->Caption().toStdString(), "Storage");
  EXPECT_EQ(Find<QListWidget>("Storage")->count(), 0);
  EXPECT_EQ(Find<QPushButton>("Revisit")->text().toStdString(), "Visit local city");

  // Image i of the grid sits at column i mod 6 and row i div 6, 24 pixels apart, 25 wide.
  const QList<QLabel*> icons = Find("Picture1")->findChildren<QLabel*>("CityIcon");
  ASSERT_EQ(icons.size(), 36);
  for (QLabel* icon : icons) {
    const int i = icon->property("Index").toInt();
    EXPECT_EQ(icon->geometry(), QRect(24 * (i % 6), 24 * (i / 6), 25, 25)) << i;
    EXPECT_TRUE(icon->pixmap().isNull()) << i;
  }

  auto* reciever = Find<QTimer>("Reciever");
  EXPECT_EQ(reciever->interval(), 1000);
  EXPECT_TRUE(reciever->isActive());
}

TEST_F(CityWindowTest, TheFirstCityAtThePlayersPlaceIsTheLocalCity) {
  WriteDatabank("C:\\Game\\a.cty", {"World X=1", "World Y=1"});
  WriteDatabank("C:\\Game\\b.cty", {"World X=3", "World Y=4"});
  WriteDatabank("C:\\Game\\c.cty", {"World X=3", "World Y=4"});
  WriteDatabank("C:\\Game\\d.cty", {"World X=3.0", "World Y= 5 north"});
  WriteDatabank("C:\\Game\\e.cty", {"Name=Nowhere"});  // on the start square: none, (0, 0)
  WriteDatabank("C:\\Game\\f.txt", {"World X=7", "World Y=7"});  // no city file
  WriteGame("3", "4");
  window_.Load();
  EXPECT_EQ(Caption(), "b");  // b and c share the place; b comes first in the list

  struct Case {
    const char* x;
    const char* y;
    const char* caption;
  } moves[] = {
      {"3", "5", "d"},  // 3.0 matches 3, "5 north" reads 5
      {"9", "9", "d"},  // no city there: the caption keeps the last city
      {"7", "7", "d"},  // only *.cty files are cities
      {"", "", "e"},    // a missing position is the start square, as a city's
      {" 1 ", "1.00", "a"}, {"3", "4", "b"},
  };
  auto* revisit = Find<QPushButton>("Revisit");
  for (const Case& move : moves) {
    MovePlayer(move.x, move.y);
    QTest::mouseClick(revisit, Qt::LeftButton);
    EXPECT_EQ(Caption(), move.caption) << "player at " << move.x << ", " << move.y;
  }
}

TEST_F(CityWindowTest, NoCityAtThePlayersPlaceLeavesTheCaptionEmpty) {
  WriteDatabank("C:\\Game\\a.cty", {"World X=1", "World Y=1"});
  WriteGame("2", "2");
  window_.Load();
  EXPECT_EQ(Caption(), "");
}

TEST_F(CityWindowTest, CityNamesAreShownAsWindows1252) {
  WriteDatabank("C:\\Game\\Kr\xf6nstad.cty", {"World X=5", "World Y=6"});
  WriteGame("5", "6");
  window_.Load();
  EXPECT_EQ(Find<qt_hooks::Frame>("Frame2")->Caption(), QString::fromUtf8("Kr\u00f6nstad"));
}

TEST_F(CityWindowTest, CommandsVisitTheLocalCityFromAnySource) {
  WriteDatabank("C:\\Game\\a.cty", {"World X=1", "World Y=1"});
  WriteDatabank("C:\\Game\\b.cty", {"World X=2", "World Y=2"});
  WriteGame("1", "1");
  messaging_.SetUp("PC1");
  window_.Load();
  ASSERT_EQ(Caption(), "a");

  struct Case {
    const char* message;
    const char* source;
    bool visits;
  } cases[] = {
      {"END TURN", "PC1", true},    {" end turn ", "PC1", true}, {"Refresh", "PC9", true},
      {"  visit", "0.0.0.0", true}, {"ENDTURN", "PC1", false},   {"Attack,PC7", "PC1", false},
  };
  for (const Case& c : cases) {
    // Each case moves the player to the other city; only a visit shows it.
    const bool at_a = Caption() == "a";
    MovePlayer(at_a ? "2" : "1", at_a ? "2" : "1");
    messaging_.Deliver(c.source, c.message);
    window_.ReceiverTick();
    EXPECT_EQ(platform::FileLength(kQueue), 0) << c.message << ": taken from the queue";
    EXPECT_EQ(Caption(), (at_a == c.visits) ? "b" : "a") << c.message;
    EXPECT_TRUE(messaging_.Sent().empty()) << c.message;
  }
}

TEST_F(CityWindowTest, TheQueryIsAnsweredToItsSource) {
  WriteGame("0", "0");
  messaging_.SetUp("PC1");
  window_.Load();
  struct Case {
    const char* source;
    const char* sent;
  } cases[] = {
      {"PC3", "SENDTO [PC3] User:ZUN Vorrik game -- City managment v100"},
      {"PC1", "SENDTO [PC1] User:ZUN Vorrik game -- City managment v100"},
  };
  for (const Case& c : cases) {
    messaging_.Deliver(c.source, " ? ");
    window_.ReceiverTick();
    const std::vector<Data::LinePair> sent = messaging_.Sent();
    ASSERT_EQ(sent.size(), 1u) << c.source;
    EXPECT_EQ(sent[0].Key, "PC1");
    EXPECT_EQ(sent[0].Value, c.sent);
  }
}

TEST_F(CityWindowTest, TheIntervalIsThePulseWhenIdleAndOneMillisecondAfterAMessage) {
  WriteGame("0", "0");
  messaging_.SetUp("PC1");
  window_.Load();
  const std::string status = STATUS::StatusDatabankPath();
  struct Case {
    const char* pulse;    // "Pulse" in the STATUS databank
    const char* message;  // delivered before the tick; "" for none
    int interval;
  } ticks[] = {
      {"250", "END TURN", 1}, {"250", "", 250},   {"250", "nonsense", 1},
      {"40", "", 40},         {"", "", 1000},      // no pulse: the default
      {"0", "", 1000},        {"-20", "", 1000},   // pulses no timer takes
      {"9999999", "", 1000},  {"1e20", "", 1000},  // beyond any timer
      {"0.4", "", 1000},                           // rounds to 0
      {"65535", "", 65535},   {"2.5", "", 2},
  };
  for (const Case& tick : ticks) {
    Data::Set(status, "Pulse", tick.pulse);
    if (*tick.message != '\0') messaging_.Deliver("PC1", tick.message);
    window_.ReceiverTick();
    EXPECT_EQ(Interval(), tick.interval) << "pulse " << tick.pulse << ", message " << tick.message;
    EXPECT_TRUE(Find<QTimer>("Reciever")->isActive());
  }
}

TEST_F(CityWindowTest, ThePingIsAnsweredByTheFrameworkAndCountsAsNoMessage) {
  WriteGame("0", "0");
  messaging_.SetUp("PC1");
  window_.Load();
  Data::Set(STATUS::StatusDatabankPath(), "Pulse", "300");
  messaging_.Deliver("PC4", "!");
  window_.ReceiverTick();
  EXPECT_EQ(Interval(), 300);
  const std::vector<Data::LinePair> sent = messaging_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Value, "SENDTO [PC4] User:!!");
}

std::vector<std::string> ListTexts(QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// The city view of the sample game, copied into the program folder "C:\Program" as the run
// command installs it: the people's databanks are named relative to that folder.
class CityViewTest : public CityWindowTest {
 protected:
  static constexpr char kFolder[] = "C:\\Program";

  void InstallSampleGame() {
    std::filesystem::copy(VORRIK_GAME_DIR, testenv::Host(kFolder),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    WriteDatabank("C:\\FileLoc", {"Vorrik databanks at=C:\\Program\\"});
  }
  void Set(const char* databank, const char* key, const char* value) {
    Data::Set(std::string(kFolder) + "\\" + databank, key, value);
  }
  std::string Text(const char* label) { return Find<QLabel>(label)->text().toStdString(); }
  std::vector<std::string> List(const char* name) { return ListTexts(Find<QListWidget>(name)); }
  // The picture each image of the grid shows, by index.
  std::vector<std::string> Pictures() {
    std::vector<std::string> shown(36);
    for (QLabel* icon : Find("Picture1")->findChildren<QLabel*>("CityIcon")) {
      EXPECT_FALSE(icon->pixmap().isNull()) << icon->property("Index").toInt();
      shown[icon->property("Index").toInt()] = icon->property("Picture").toString().toStdString();
    }
    return shown;
  }
  static int Count(const std::vector<std::string>& pictures, const std::string& picture) {
    return static_cast<int>(std::count(pictures.begin(), pictures.end(), picture));
  }
};

TEST_F(CityViewTest, ShowsQuorvelOfTheSampleGameAsItStands) {
  InstallSampleGame();
  window_.Load();
  EXPECT_EQ(Caption(), "Quorvel");
  EXPECT_EQ(Text("lName"), "Quorvel");
  EXPECT_EQ(Text("lRuler"), "Ruler: Tavo Renn");
  EXPECT_EQ(Text("lPopulation"), "Population: 1200");
  EXPECT_EQ(List("People"), std::vector<std::string>{"Tavo Renn"});
  // Quorvel's forge sells the Longsword; the player carries his 40 gold and no weapon.
  EXPECT_EQ(List("Forge"), std::vector<std::string>{"Long sword: 40 gold"});
  EXPECT_EQ(List("Storage"), std::vector<std::string>{"Gold: 40"});
  const std::vector<std::string> pictures = Pictures();
  EXPECT_EQ(pictures[14], "keep");                 // it has a ruler
  EXPECT_EQ(Count(pictures, "house"), 1200 / 50);  // one house for every 50 people
  EXPECT_EQ(Count(pictures, "forge"), 1);
  EXPECT_EQ(Count(pictures, "grass"), 36 - 1 - 1 - 24);
}

TEST_F(CityViewTest, ShowsThePeopleTheForgeAndThePurseThatTheGameHolds) {
  InstallSampleGame();
  // The entries of the world-travel and weaponsmith programs: a forge's city, the player's purse
  // and weapon; Mira travels to Quorvel.
  Set("Longsword.wdn", "City", "Quorvel");
  Set("Warhammer.wdn", "City", "Karst");
  Set("tavo.psn", "Gold", "60");
  Set("tavo.psn", "Weapon", "Longsword");
  Set("mira.psn", "World X", "3");
  Set("mira.psn", "World Y", "4");
  window_.Load();
  EXPECT_EQ(List("People"), (std::vector<std::string>{"Tavo Renn", "Mira of Ashford"}));
  EXPECT_EQ(List("Forge"), std::vector<std::string>{"Long sword: 40 gold"});
  EXPECT_EQ(List("Storage"), (std::vector<std::string>{"Weapon: Long sword", "Gold: 60"}));
  std::vector<std::string> pictures = Pictures();
  EXPECT_EQ(pictures[21], "forge");
  EXPECT_EQ(Count(pictures, "house"), 24);

  // Everything is read again at each visit: the end of turn, "Visit local city".
  Set("Quorvel.cty", "Population", "120");
  Set("Quorvel.cty", "Ruler", "");
  Set("Longsword.wdn", "Price", "35");
  Set("tavo.psn", "Weapon", "Warhammer.wdn");
  Set("tavo.psn", "Gold", "");
  messaging_.SetUp("PC1");
  messaging_.Deliver("PC1", "End turn");
  window_.ReceiverTick();
  EXPECT_EQ(Text("lRuler"), "Ruler: none");
  EXPECT_EQ(Text("lPopulation"), "Population: 120");
  EXPECT_EQ(List("Forge"), std::vector<std::string>{"Long sword: 35 gold"});
  EXPECT_EQ(List("Storage"), std::vector<std::string>{"Weapon: War hammer"});
  pictures = Pictures();
  EXPECT_EQ(Count(pictures, "keep"), 0);
  EXPECT_EQ(Count(pictures, "house"), 3);  // 120 people: three houses
  EXPECT_EQ(pictures[21], "forge");
}

TEST_F(CityViewTest, AwayFromCitiesTheFramesSaySoAndThePicturesShowOpenCountry) {
  InstallSampleGame();
  Set("tavo.psn", "Gold", "12");
  window_.Load();
  ASSERT_EQ(Caption(), "Quorvel");
  Set("tavo.psn", "World X", "9");
  QTest::mouseClick(Find<QPushButton>("Revisit"), Qt::LeftButton);
  EXPECT_EQ(Caption(), "Quorvel");  // the caption keeps the city shown last
  EXPECT_EQ(Text("lName"), "Open country");
  EXPECT_EQ(Text("lRuler"), "No city stands at your place.");
  EXPECT_EQ(Text("lPopulation"), "");
  EXPECT_EQ(List("People"), std::vector<std::string>{"No city here"});
  EXPECT_EQ(List("Forge"), std::vector<std::string>{"No forge here"});
  EXPECT_EQ(List("Storage"), std::vector<std::string>{"Gold: 12"});  // the purse goes along
  const std::vector<std::string> pictures = Pictures();
  EXPECT_EQ(Count(pictures, "grass") + Count(pictures, "tree"), 36);
  EXPECT_GT(Count(pictures, "tree"), 0);

  // Back in town.
  Set("tavo.psn", "World X", "1");
  Set("tavo.psn", "World Y", "1");
  QTest::mouseClick(Find<QPushButton>("Revisit"), Qt::LeftButton);
  EXPECT_EQ(Caption(), "Ashford");
  EXPECT_EQ(Text("lRuler"), "Ruler: Mira of Ashford");
  EXPECT_EQ(List("People"), (std::vector<std::string>{"Tavo Renn", "Mira of Ashford"}));
}

TEST_F(CityViewTest, ACityOnAnotherMapAtThePlayersSquareIsNotWhereThePlayerStands) {
  InstallSampleGame();
  // Karst stands at 5, 3 of the Southern March; the player and Mira stand at 5, 3 of the
  // Northern Reach, where no city stands.
  for (const char* person : {"tavo.psn", "mira.psn"}) {
    Set(person, "World X", "5");
    Set(person, "World Y", "3");
  }
  window_.Load();
  EXPECT_EQ(Caption(), "");
  EXPECT_EQ(Text("lName"), "Open country");
  EXPECT_EQ(List("Forge"), std::vector<std::string>{"No forge here"});

  // On Karst's map the player is in Karst, with Brannoc; Mira, on the other map, is not.
  Set("tavo.psn", "Map", "SOUTHMARCH.map");  // map names in any letter case
  QTest::mouseClick(Find<QPushButton>("Revisit"), Qt::LeftButton);
  EXPECT_EQ(Caption(), "Karst");
  EXPECT_EQ(Text("lName"), "Karst");
  EXPECT_EQ(List("People"), (std::vector<std::string>{"Tavo Renn", "Brannoc the Grey"}));
}

}  // namespace
}  // namespace city

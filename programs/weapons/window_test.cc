// The weaponsmith window on the sample game, built offscreen in the test's own ZUN_ROOT beside the
// real main menu (program folder "C:\Program").
#include "programs/weapons/window.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "framework/data/data.h"
#include "framework/platform/fault_injection.h"
#include "framework/platform/files.h"
#include "programs/weapons/weapons.h"
#include "tests/support/game_window_test.h"
#include "tests/support/test_env.h"

namespace weapons {
namespace {

using gametest::kTavo;

// Each test gets a weaponsmith window under kAppName. The helpers below read the list and Tavo's
// databank directly, so a check sees what was written and not only what is shown.
class WeaponsWindowTest : public gametest::GameWindowTest<Window> {
 protected:
  WeaponsWindowTest() : GameWindowTest(kAppName) {}
  QTreeWidget* List() { return Find<QTreeWidget>("Weapons"); }
  // This is the chosen row's first column, or empty when no row is chosen.
  std::string Chosen() {
    return List()->currentItem() ? List()->currentItem()->text(0).toStdString() : "";
  }
  // The four entries a purchase changes, joined with '/'. Before any purchase this gives
  // "40//12/8": the empty weapon leaves two slashes together.
  std::string Purse() {
    std::string purse;
    for (const char* key : {"Gold", "Weapon", "TotalAttack", "TotalDefense"})
      purse += (purse.empty() ? "" : "/") + Data::Query(kTavo, key);
    return purse;
  }
  // This writes the databank only; the window sees the new place after it reads again.
  void Stand(const char* map, const char* x, const char* y) {
    Data::Set(kTavo, "Map", map);
    Data::Set(kTavo, "World X", x);
    Data::Set(kTavo, "World Y", y);
  }
};

TEST_F(WeaponsWindowTest, IsLaidOutWithTheWeaponListFirstForTheKeyboard) {
  ExpectFixedWindow("Vorrik game -- Weaponsmith", QSize(600, 330));
  for (const char* name : {"Frame1", "Frame2", "Buy", "lMessage"})
    ExpectPlaced(name, "Window", false);
  ExpectPlaced("Weapons", "Frame1", false);
  for (const char* name : {"lGold", "lWeapon", "lCity"}) ExpectPlaced(name, "Frame2", false);
  EXPECT_EQ(window_.focusWidget(), List());
  // The receiver timer is found by its object name "Reciever" and must already run after
  // construction, before any game is loaded.
  EXPECT_TRUE(Find<QTimer>("Reciever")->isActive());
}

TEST_F(WeaponsWindowTest, ListsEveryWeaponWithItsForgeAndPriceAndThePlayersPurse) {
  LoadGame();
  // The sample game has two weapons, listed in the order ReadWeapons gives them.
  ASSERT_EQ(List()->topLevelItemCount(), 2);
  const char* rows[2][8] = {
      {"Longsword", "Long sword", "Blade", "Quorvel forge (Quorvel)", "40", "7", "3", "4.5"},
      {"Warhammer", "War hammer", "Blunt", "Karst forge (Karst)", "55", "10", "1", "8"},
  };
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 8; ++column) {
      EXPECT_EQ(List()->topLevelItem(row)->text(column).toStdString(), rows[row][column]);
    }
  }
  // Nothing was chosen before the first reload, so row 0 is chosen.
  EXPECT_EQ(Chosen(), "Longsword");
  EXPECT_EQ(Text("lGold"), "Purse: 40 gold");
  EXPECT_EQ(Text("lWeapon"), "Weapon: none");
  EXPECT_EQ(Text("lCity"), "You are in Quorvel.");
}

TEST_F(WeaponsWindowTest, RefusesForTheCityAndForTheGoldAndSellsInTheForgesCity) {
  LoadGame();
  auto* buy = Find<QPushButton>("Buy");
  struct Step {
    const char* map;
    const char* x;
    const char* y;
    int row;  // 0 Longsword, 1 Warhammer
    const char* message;
    const char* purse;
  } steps[] = {
      {"Northreach.map", "1", "1", 0, "Longsword is forged in Quorvel; you are in Ashford.",
       "40//12/8"},
      {"Southmarch.map", "5", "3", 1, "Warhammer costs 55 gold; you have 40.", "40//12/8"},
      {"Northreach.map", "3", "4", 0, "You bought the Longsword for 40 gold.", "0/Longsword/19/11"},
  };
  // Each step moves Tavo, has the window read again, and buys the given row. The purse stays
  // "40//12/8" until the third step buys the Longsword: 40 - 40 = 0 gold, attack 12 + 7 = 19,
  // defense 8 + 3 = 11.
  for (const Step& step : steps) {
    Stand(step.map, step.x, step.y);
    Deliver("End turn");  // the window reads where the player stands now
    List()->setCurrentItem(List()->topLevelItem(step.row));
    QTest::mouseClick(buy, Qt::LeftButton);
    EXPECT_EQ(Text("lMessage"), step.message);
    EXPECT_EQ(Purse(), step.purse) << step.message;
  }
  EXPECT_EQ(Text("lGold"), "Purse: 0 gold");
  EXPECT_EQ(Text("lWeapon"), "Weapon: Longsword");
  EXPECT_EQ(Chosen(), "Longsword") << "the chosen weapon stays after the purchase";
}

TEST_F(WeaponsWindowTest, APurchaseTellsTheOtherWindowsToLookAgain) {
  LoadGame();
  messaging_.Sent();  // nothing but what follows
  List()->setCurrentItem(List()->topLevelItem(1));
  QTest::mouseClick(Find<QPushButton>("Buy"), Qt::LeftButton);  // refused: sold in Karst
  // A refused purchase sends no message.
  EXPECT_TRUE(messaging_.Sent().empty());
  // The city view shows the purse and the weapon: it reads them again at once.
  List()->setCurrentItem(List()->topLevelItem(0));
  QTest::mouseClick(Find<QPushButton>("Buy"), Qt::LeftButton);
  ASSERT_EQ(Text("lMessage"), "You bought the Longsword for 40 gold.");
  std::vector<std::string> sent;
  for (const Data::LinePair& entry : messaging_.Sent()) sent.push_back(entry.Value);
  // A made purchase sends Refresh to both the world view and the city view.
  EXPECT_EQ(sent, (std::vector<std::string>{"SENDTO [PC1] Vorrik World: Refresh",
                                            "SENDTO [PC1] Vorrik City: Refresh"}));
}

TEST_F(WeaponsWindowTest, BuysByKeyboardWithUpDownAndEnter) {
  LoadGame();
  // Down from row 0 chooses the Warhammer. Return on it is refused because Tavo stands in Quorvel,
  // not Karst.
  QTest::keyClick(List(), Qt::Key_Down);
  EXPECT_EQ(Chosen(), "Warhammer");
  QTest::keyClick(List(), Qt::Key_Return);
  EXPECT_EQ(Text("lMessage"), "Warhammer is forged in Karst; you are in Quorvel.");
  QTest::keyClick(List(), Qt::Key_Up);
  EXPECT_EQ(Chosen(), "Longsword");
  // Key_Enter buys just as Key_Return does.
  QTest::keyClick(List(), Qt::Key_Enter);
  EXPECT_EQ(Text("lMessage"), "You bought the Longsword for 40 gold.");
  EXPECT_EQ(Purse(), "0/Longsword/19/11");
}

TEST_F(WeaponsWindowTest, APurchaseThatCannotBeWrittenChangesNothingAndSaysSo) {
  LoadGame();
  const std::string person = testenv::Host("C:\\Program\\tavo.psn");
  const std::string before = testenv::ReadHostFile(person);
  // The new databank cannot take the old one's place, as on a disk that refuses the rename.
  platform::FailNthCall(platform::sys::Call::kRename, 1, EIO, true);
  QTest::keyClick(List(), Qt::Key_Return);  // the Longsword, in Quorvel, for 40 gold
  // This confirms the injected failure really happened, so the unchanged file below comes from a
  // refused rename and not from a purchase that never tried to write.
  const bool failed = platform::CallFailed();
  platform::StopFailingCalls();
  EXPECT_TRUE(failed);
  EXPECT_EQ(Text("lMessage"), "The purchase could not be written; nothing has changed.");
  // The person databank's bytes are compared whole: no part of the purchase reached it.
  EXPECT_EQ(testenv::ReadHostFile(person), before);
  EXPECT_EQ(Text("lGold"), "Purse: 40 gold");
  EXPECT_EQ(Text("lWeapon"), "Weapon: none");
}

TEST_F(WeaponsWindowTest, ReadsThePurseAgainAtTheEndOfTurnAndAnswersTheQuery) {
  LoadGame();
  Data::Set(kTavo, "Gold", "75");
  // Setting the databank alone changes nothing on screen; the window still shows 40 until it reads
  // again.
  EXPECT_EQ(Text("lGold"), "Purse: 40 gold");
  EndTurn();
  EXPECT_EQ(Text("lGold"), "Purse: 75 gold");
  messaging_.Sent();  // nothing but the answer
  Deliver("?");
  // An empty queue shows that the "?" was taken off it.
  EXPECT_EQ(platform::FileLength(messaging_.queue), 0);
  const std::vector<Data::LinePair> sent = messaging_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  // The answer names the window's title followed by its version, v100.
  EXPECT_EQ(sent[0].Value, "SENDTO [PC1] User:ZUN Vorrik game -- Weaponsmith v100");
}

}  // namespace
}  // namespace weapons

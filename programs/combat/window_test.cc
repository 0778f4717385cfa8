// The combat window, built offscreen in the test's own ZUN_ROOT (program folder "C:\Program").
#include "programs/combat/window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/qt/frame.h"
#include "framework/qt/window_test_fixture.h"
#include "framework/status/status.h"
#include "programs/combat/combat.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace combat {
namespace {

using gametest::WriteDatabank;

// The program's own incoming queue; after each tick its length must be 0, which shows the message
// was taken even when it was dropped.
constexpr char kQueue[] = "C:\\Program\\Vorrik Combat.interface.POF";
// The router's queue, where the command lines the window sends end up and are read back through
// messaging_.
constexpr char kRouterQueue[] = "C:\\Program\\router.POF";

// Labels give their text and frames their caption; every other control gives "", so an empty
// expected text checks nothing for combo boxes, lists and lines.
std::string Text(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
  if (auto* frame = qobject_cast<qt_hooks::Frame*>(control)) return frame->Caption().toStdString();
  return "";
}

class CombatWindowTest : public qttest::WindowTest<Window> {
 protected:
  // Looks a label up by its object name, the names the window gives its controls.
  std::string Shown(const char* label) { return Find<QLabel>(label)->text().toStdString(); }

  // A game folder "C:\Game\" published as the main menu does, with a player and two weapons.
  void WriteGame(const std::vector<std::string>& person) {
    // Published as the main menu does, so Load finds its folder at "C:\Game\".
    gametest::PublishGame();
    WriteDatabank(gametest::kPlayerDatabank, person);
    WriteDatabank("C:\\Game\\sword.wpn", {"Attack=9", "Defense=2", "Weight=4"});
    WriteDatabank("C:\\Game\\axe.wpn", {"Attack=12", "Defense=1", "Weight=7 stone"});
    // Holds an Attack key but is not a *.wpn file, so the weapon file list must leave it out.
    WriteDatabank("C:\\Game\\notes.txt", {"Attack=99"});
  }
  // Loads that game with a player of speed 1 and returns the player's weapon chooser.
  QComboBox* LoadWeapons() {
    // Speed 1 keeps the fighting values equal to the totals.
    WriteGame({"Speed=1"});
    window_.Load();
    return Find<QComboBox>("Weapon");
  }

  // Ties the program name to its queue and the router's, so tests can deliver messages to the
  // window and read what it sends.
  const gametest::Messaging messaging_{kAppName, kQueue, kRouterQueue};
};

// Each design size in twips is divided by 15 for pixels: 7095 / 15 = 473 wide and (5655 + 1650) /
// 15 = 487 high.
TEST_F(CombatWindowTest, IsLaidOutWithItsDesignTimeTexts) {
  // 7095 x 5655 twips, and the frame of the attacks received below the outcome.
  ExpectFixedWindow("Vorrik game -- Combat", QSize(473, 487));

  struct Control {
    const char* name;
    const char* parent;
    // Relative to the parent control, for instance Frame2 at 3600 twips is 240 pixels and lAttack
    // at 960, 360 twips is 64, 24.
    QPoint place;  // pixels, 15 twips each
    const char* text;
    bool hidden;
  } controls[] = {
      {"Frame1", "Window", {8, 8}, "You", false},
      {"Label1", "Frame1", {8, 24}, "Attack:", false},
      {"lAttack", "Frame1", {64, 24}, "0", false},
      {"Label2", "Frame1", {8, 48}, "Defense:", false},
      {"lDefense", "Frame1", {64, 48}, "0", false},
      {"Label3", "Frame1", {8, 72}, "Speed:", false},
      {"lSpeed", "Frame1", {64, 72}, "0", false},
      {"lRange", "Frame1", {16, 96}, "Ranged attack", true},
      {"Line1", "Frame1", {8, 120}, "", false},
      {"Label8", "Frame1", {8, 136}, "Power:", false},
      {"lPower", "Frame1", {64, 136}, "0", false},
      {"Frame3", "Frame1", {8, 160}, "Weapons", false},
      {"Weapon", "Frame3", {8, 16}, "", false},
      {"Label5", "Frame3", {16, 48}, "Attack:", false},
      {"lwAttack", "Frame3", {72, 48}, "0", false},
      {"Label6", "Frame3", {16, 64}, "Defense:", false},
      {"lwDefense", "Frame3", {72, 64}, "0", false},
      {"Label7", "Frame3", {16, 80}, "Weight:", false},
      {"lwWeight", "Frame3", {72, 80}, "0", false},
      {"Label9", "Frame3", {16, 96}, "Magic:", true},
      {"lwMagic", "Frame3", {56, 96}, "", true},
      {"WeaponFiles", "Frame3", {104, 48}, "", true},
      {"Frame2", "Window", {240, 8}, "Enemy", false},
      {"Label10", "Frame2", {8, 24}, "Attack:", false},
      {"lEAttack", "Frame2", {64, 24}, "0", false},
      {"Label11", "Frame2", {8, 48}, "Defense:", false},
      {"lEDefense", "Frame2", {64, 48}, "0", false},
      {"Label12", "Frame2", {8, 72}, "Speed:", false},
      {"lESpeed", "Frame2", {64, 72}, "0", false},
      {"lERange", "Frame2", {16, 96}, "Ranged attack", true},
      {"Line2", "Frame2", {8, 120}, "", false},
      {"Label21", "Frame2", {8, 136}, "Power:", false},
      {"Label26", "Frame2", {64, 136}, "0", false},
      {"Frame4", "Frame2", {8, 160}, "Weapons", false},
      {"EWeapon", "Frame4", {8, 16}, "", false},
      {"Label14", "Frame4", {8, 48}, "Materials:", false},
      {"EMaterials", "Frame4", {8, 64}, "", false},
      {"Outcome", "Window", {32, 352}, "You have defeated the enemy!", false},
      {"Frame5", "Window", {8, 376}, "Attacks received", false},
      {"Attacks", "Frame5", {8, 16}, "", false},
  };
  for (const Control& c : controls) {
    QWidget* control = ExpectPlaced(c.name, c.parent, c.hidden);
    // When no control is returned, its position and text are not checked.
    if (control == nullptr) continue;
    EXPECT_EQ(control->pos(), c.place) << c.name;
    EXPECT_EQ(Text(control), c.text) << c.name;
  }
  // 2895 x 315 twips, divided by 15.
  EXPECT_EQ(Find("Weapon")->size(), QSize(193, 21));
  // The player's weapon list is choose only; the enemy's takes typed text as well.
  EXPECT_FALSE(Find<QComboBox>("Weapon")->isEditable());
  EXPECT_TRUE(Find<QComboBox>("EWeapon")->isEditable());
  // An editable combo box with nothing added shows no text.
  EXPECT_EQ(Find<QComboBox>("EWeapon")->currentText(), "");
  EXPECT_EQ(Find("EWeapon")->size(), QSize(193, 21));
  // 2895 x 1380 twips gives 193 x 92 pixels.
  EXPECT_EQ(Find("EMaterials")->size(), QSize(193, 92));
  const QFont outcome = Find<QLabel>("Outcome")->font();
  EXPECT_TRUE(outcome.bold());
  EXPECT_EQ(outcome.family(), "MS Sans Serif");
  EXPECT_DOUBLE_EQ(outcome.pointSizeF(), 8.25);

  // The timer's object name is spelled "Reciever"; its 1000 ms interval means one receiver tick
  // each second.
  auto* reciever = Find<QTimer>("Reciever");
  EXPECT_EQ(reciever->interval(), 1000);
  EXPECT_TRUE(reciever->isActive());
}

// Attack is 12 x 1.5 = 18; defense has no TotalDefense, whose leading number reads as 0, so 0 x
// 1.5 = 0.
TEST_F(CombatWindowTest, LoadShowsAttackAndDefenseAsProductsWithTheSpeed) {
  WriteGame({"Speed=1.5", "TotalAttack=12", "Power= 7 "});
  window_.Load();
  EXPECT_EQ(Shown("lSpeed"), "1.5");
  EXPECT_EQ(Shown("lAttack"), "18");
  EXPECT_EQ(Shown("lDefense"), "0");  // no TotalDefense
  // The blanks around Power's value do not reach the label.
  EXPECT_EQ(Shown("lPower"), "7");
  // The enemy half and the outcome keep their design-time texts.
  EXPECT_EQ(Shown("lEAttack"), "0");
  EXPECT_EQ(Shown("Outcome"), "You have defeated the enemy!");
}

// Only the folder pointer is written, with no player databank, so every query of the player comes
// back empty.
TEST_F(CombatWindowTest, LoadWithoutAPlayerShowsEmptyValuesAndZeroProducts) {
  WriteDatabank("C:\\FileLoc", {"Vorrik databanks at=C:\\Game\\"});
  window_.Load();
  // Speed and power are shown as read, so an empty value shows as an empty label.
  EXPECT_EQ(Shown("lSpeed"), "");
  EXPECT_EQ(Shown("lPower"), "");
  // Attack and defense pass through FightingValue, which reads a missing number as 0, so they show
  // "0" rather than "".
  EXPECT_EQ(Shown("lAttack"), "0");
  EXPECT_EQ(Shown("lDefense"), "0");
}

// The databank bytes are single-byte Windows-1252 text; the label must show the matching Unicode
// characters, which checks the conversion made for display.
TEST_F(CombatWindowTest, DatabankTextsAreShownAsWindows1252) {
  WriteGame({"Speed=2", "Power=Gro\xdf und st\xe4rk"});
  window_.Load();
  EXPECT_EQ(Find<QLabel>("lPower")->text(), QString::fromUtf8("Gro\u00df und st\u00e4rk"));
}

TEST_F(CombatWindowTest, ListsTheWeaponsInFileListOrderWithNoneChosen) {
  auto* weapon = LoadWeapons();
  auto* files = Find<QListWidget>("WeaponFiles");
  // Only the two *.wpn files of the game folder are listed.
  ASSERT_EQ(files->count(), 2);  // notes.txt is no weapon
  ASSERT_EQ(weapon->count(), 2);
  for (int i = 0; i < files->count(); ++i) {
    EXPECT_EQ(weapon->itemText(i) + ".wpn", files->item(i)->text());
  }
  // Refilling selects no entry and no activation reaches WeaponChosen, so the weapon labels keep
  // their design-time "0".
  EXPECT_EQ(weapon->currentIndex(), -1);
  EXPECT_EQ(Shown("lwAttack"), "0");
}

// The keyboard path checks that a change by key emits the signal the window connects to, not only
// a click.
TEST_F(CombatWindowTest, ChoosingAWeaponShowsItsThreeValues) {
  auto* weapon = LoadWeapons();
  const int axe = weapon->findText("axe");
  ASSERT_GE(axe, 0);
  // Choose by keyboard from the top of the list, as a player does.
  weapon->setFocus();
  // The list starts with no entry chosen, so the first Down selects index 0 and axe + 1 presses
  // reach index axe.
  for (int i = 0; i <= axe; ++i) QTest::keyClick(weapon, Qt::Key_Down);
  EXPECT_EQ(weapon->currentText().toStdString(), "axe");
  EXPECT_EQ(Shown("lwAttack"), "12");
  EXPECT_EQ(Shown("lwDefense"), "1");
  EXPECT_EQ(Shown("lwWeight"), "7 stone");

  // Loading again lists the weapons afresh and keeps the values shown.
  window_.LoadMyData();
  // LoadMyData clears the list with its signals blocked and chooses no entry, so the values of the
  // axe stay shown.
  EXPECT_EQ(weapon->currentIndex(), -1);
  EXPECT_EQ(Shown("lwAttack"), "12");
}

// Setting the index in code emits no activation, so WeaponChosen is called directly.
TEST_F(CombatWindowTest, AWeaponWithoutDatabankShowsEmptyValues) {
  auto* weapon = LoadWeapons();
  weapon->addItem("club", QByteArray("club"));  // listed, but club.wpn is not there
  weapon->setCurrentIndex(weapon->count() - 1);
  // The queried databank "C:\Game\club.wpn" does not exist, so each value reads as empty.
  window_.WeaponChosen();
  EXPECT_EQ(Shown("lwAttack"), "");
  EXPECT_EQ(Shown("lwWeight"), "");
}

// Load's SetPath fails on a folder that does not exist, and the list stays on the folder it
// started on.
TEST_F(CombatWindowTest, AFolderThatCannotBeListedLeavesTheFileListWhereItWas) {
  // A new file list starts on the working folder, "C:\Program" here.
  WriteDatabank("C:\\Program\\dagger.wpn", {"Attack=3"});
  // The folder "C:\Nowhere\" is never written, so it cannot be listed.
  WriteDatabank("C:\\FileLoc", {"Vorrik databanks at=C:\\Nowhere\\"});
  window_.Load();
  auto* files = Find<QListWidget>("WeaponFiles");
  // dagger.wpn comes from "C:\Program", the list's starting folder, and reaches the weapon chooser
  // as "dagger".
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->item(0)->text().toStdString(), "dagger.wpn");
  EXPECT_EQ(Find<QComboBox>("Weapon")->itemText(0).toStdString(), "dagger");
}

// Each case delivers one message and runs one tick; only an order whose source is this computer,
// "PC1", is sent on, as "SENDTO [target]" followed by the attack message.
TEST_F(CombatWindowTest, AttackOrdersFromThisComputerArePassedOn) {
  struct Case {
    const char* message;
    const char* source;
    std::vector<std::string> sent;  // command lines that reach the router's queue
  } cases[] = {
      {"ATTACK,PC7", "PC1", {"SENDTO [PC7] Vorrik combat: Attack"}},
      {"attack,PC7", "PC1", {"SENDTO [PC7] Vorrik combat: Attack"}},
      {"ATTACK, PC7", "PC1", {"SENDTO [PC7] Vorrik combat: Attack"}},
      {" ATTACK,10.0.0.9 ", "PC1", {"SENDTO [10.0.0.9] Vorrik combat: Attack"}},
      {"ATTACK", "PC1", {}},      // no comma
      {"DEFEND,PC7", "PC1", {}},  // another command
      {"ATTACK,PC7", "PC9", {}},  // a foreign source
      {"?", "PC1", {}},           // the combat window answers no query
  };
  // Sets up "PC1" as this computer's ID, the one that ReceiverTick compares each source with.
  messaging_.SetUp("PC1");
  for (const Case& c : cases) {
    messaging_.Deliver(c.source, c.message);
    window_.ReceiverTick();
    // Every message, obeyed or dropped, is taken from the queue by the single tick.
    EXPECT_EQ(platform::FileLength(kQueue), 0) << c.message << ": taken from the queue";
    std::vector<std::string> sent;
    // Each sent entry's key is the sending computer and its value the command line; Sent gives
    // only the lines sent since its previous call, which the next test relies on.
    for (const Data::LinePair& entry : messaging_.Sent()) {
      EXPECT_EQ(entry.Key, "PC1") << c.message << ": sent from this computer";
      sent.push_back(entry.Value);
    }
    EXPECT_EQ(sent, c.sent) << c.message;
  }
}

// Two orders are queued; each tick takes only the first still waiting, and the third finds an
// empty queue, whose empty message is neither an order nor an attack, so nothing is sent.
TEST_F(CombatWindowTest, OneTickHandlesOneMessage) {
  messaging_.SetUp("PC1");
  messaging_.Deliver("PC1", "ATTACK,PC7");
  messaging_.Deliver("PC1", "ATTACK,PC8");
  window_.ReceiverTick();
  std::vector<Data::LinePair> sent = messaging_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Value, "SENDTO [PC7] Vorrik combat: Attack");
  window_.ReceiverTick();
  sent = messaging_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Value, "SENDTO [PC8] Vorrik combat: Attack");
  window_.ReceiverTick();
  EXPECT_TRUE(messaging_.Sent().empty());
}

// The visible text of each entry, top to bottom.
std::vector<std::string> ListTexts(QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// Attacks from other computers are recorded and the list is read again after each one, newest at
// the top.
TEST_F(CombatWindowTest, AttacksFromOtherComputersAreKeptAndListedNewestFirst) {
  WriteGame({"Speed=1"});
  WriteDatabank("C:\\Game\\Attacks", {"Attack1=12-12-2026 20:15:00 PC3"});
  messaging_.SetUp("PC1");
  window_.Load();
  auto* attacks = Find<QListWidget>("Attacks");
  // AttackLine puts two blanks before "from", after the date and time of the kept value.
  EXPECT_EQ(ListTexts(attacks), std::vector<std::string>{"12-12-2026 20:15:00  from PC3"});

  struct Case {
    const char* message;
    const char* source;
    bool kept;
  } cases[] = {
      {"Attack", "PC2", true},       // the attack message that another computer's combat sends
      {" attack ", "PC4", true},     // in any letter case, with blanks around it
      {"Attack", "PC1", false},      // from this computer: no attack received
      {"Attack", "0.0.0.0", false},  // from no particular computer
      {"Attack,PC2", "PC2", false},  // an order from another computer: dropped as before
      {"Defend", "PC2", false},
  };
  // The attackers expected in the list, newest first, starting with the one already kept.
  std::vector<std::string> kept = {"PC3"};
  for (const Case& c : cases) {
    messaging_.Deliver(c.source, c.message);
    window_.ReceiverTick();
    EXPECT_EQ(platform::FileLength(kQueue), 0) << c.message << ": taken from the queue";
    EXPECT_TRUE(messaging_.Sent().empty()) << c.message << ": nothing is passed on";
    // A new attack goes to the top, matching the reversed serial list.
    if (c.kept) kept.insert(kept.begin(), c.source);
    std::vector<std::string> shown;
    // The attacker is the last word of each line.
    for (const std::string& line : ListTexts(attacks))
      shown.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(shown, kept) << c.message << " from " << c.source;
  }
  // Each kept with the day and time it came.
  const std::string newest = Data::Query("C:\\Game\\Attacks", "Attack3");
  // The date and time depend on the clock, so only the shape is checked: 23 characters, like the
  // sample.
  ASSERT_EQ(newest.size(), std::string("12-13-2026 11:40:02 PC4").size()) << newest;
  EXPECT_EQ(newest[2], '-');
  // Index 2 is the dash after the month, index 10 the blank between date and time, and the
  // attacker starts at 19.
  EXPECT_EQ(newest[10], ' ');
  EXPECT_EQ(newest.substr(19), " PC4");
  // The first 19 characters are the date and time that the list shows in front of "  from PC4".
  EXPECT_EQ(ListTexts(attacks).front(), newest.substr(0, 19) + "  from PC4");

  // The program started again shows the same list: it is read from the game folder.
  Window again;
  // A second window reads the same databank in the same folder, so its list must match the first.
  again.Load();
  EXPECT_EQ(ListTexts(again.findChild<QListWidget*>("Attacks")), ListTexts(attacks));
}

}  // namespace
}  // namespace combat

// The world-travel window on the sample game, built offscreen in the test's own ZUN_ROOT beside
// the real main menu (program folder "C:\Program"), whose end of turn clears the day's journey.
#include "programs/world/window.h"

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
#include "framework/platform/files.h"
#include "programs/world/map_view.h"
#include "programs/world/world.h"
#include "tests/support/game_window_test.h"

namespace world {
namespace {

using gametest::kTavo;

class WorldWindowTest : public gametest::GameWindowTest<Window> {
 protected:
  WorldWindowTest() : GameWindowTest(kAppName) {}
  MapView* Map() { return Find<MapView>("Map"); }
  std::string Entry(const char* key) { return Data::Query(kTavo, key); }
  std::string Position() { return Entry("World X") + ", " + Entry("World Y"); }
  void Click(int x, int y) {
    const QRect square = Map()->SquareRect(x, y);
    ASSERT_FALSE(square.isEmpty()) << x << ", " << y;
    QTest::mouseClick(Map(), Qt::LeftButton, {}, square.center());
  }
};

TEST_F(WorldWindowTest, IsLaidOutWithTheMapFirstForTheKeyboard) {
  ExpectFixedWindow("Vorrik game -- World travel", QSize(600, 420));
  for (const char* name : {"lTitle", "Map", "Frame1", "Frame2", "lMessage"})
    ExpectPlaced(name, "Window", false);
  for (const char* name : {"lPlace", "lDay"}) ExpectPlaced(name, "Frame1", false);
  for (const char* name : {"Maps", "TravelMap"}) ExpectPlaced(name, "Frame2", false);
  EXPECT_EQ(window_.focusWidget(), Map());
  EXPECT_TRUE(Find<QTimer>("Reciever")->isActive());
}

TEST_F(WorldWindowTest, ShowsThePlayersMapWithItsCitiesAndPeople) {
  LoadGame();
  EXPECT_EQ(Text("lTitle"), "The Northern Reach (12 x 8 squares)");
  EXPECT_EQ(Text("lPlace"), "Tavo Renn stands at 3, 4 in Quorvel.\nYou travel 1 square a day.");
  EXPECT_EQ(Map()->Cursor(), QPoint(3, 4));
  EXPECT_EQ(Map()->SquareRect(12, 8).isEmpty(), false);
  EXPECT_EQ(Map()->SquareRect(13, 8).isEmpty(), true);
  // From Quorvel the player may leave for the other map.
  auto* maps = Find<QListWidget>("Maps");
  ASSERT_EQ(maps->count(), 1);
  EXPECT_EQ(maps->item(0)->text().toStdString(), "The Southern March");
  EXPECT_TRUE(Find<QPushButton>("TravelMap")->isEnabled());
  // The picture shows it all; look at it in docs/world.png.
  EXPECT_FALSE(window_.grab().isNull());
}

TEST_F(WorldWindowTest, TravelsOnceADayWithinReachAndAgainAfterTheMainMenusEndOfTurn) {
  LoadGame();
  ASSERT_EQ(Position(), "3, 4");
  ASSERT_EQ(Entry("Moved"), "");

  // Beyond reach (speed 1.5: one square a day): refused, nothing written.
  Click(5, 6);
  EXPECT_EQ(Text("lMessage"), "5, 6 is beyond your reach: you travel 1 square a day.");
  EXPECT_EQ(Position(), "3, 4");
  EXPECT_EQ(Entry("Moved"), "");

  // Within reach: the journey is written, and the cursor stands on the player again.
  Click(2, 3);
  EXPECT_EQ(Text("lMessage"), "You travelled to 2, 3.");
  EXPECT_EQ(Position(), "2, 3");
  EXPECT_EQ(Entry("Moved"), "Yes");
  EXPECT_EQ(Map()->Cursor(), QPoint(2, 3));
  EXPECT_FALSE(Find<QPushButton>("TravelMap")->isEnabled());  // out of the city

  // A second journey the same day is refused.
  Click(1, 2);
  EXPECT_EQ(Text("lMessage"),
            "You have travelled today: end the turn in the main menu to travel again.");
  EXPECT_EQ(Position(), "2, 3");
  EXPECT_NE(Text("lDay").find("You have travelled today"), std::string::npos);

  // The main menu ends the turn; its "End turn" reaches this window, which reads afresh.
  EndTurn();
  EXPECT_EQ(Entry("Moved"), "");
  EXPECT_EQ(platform::FileLength(messaging_.queue), 0) << "the message was taken";
  EXPECT_NE(Text("lDay").find("You may travel today"), std::string::npos);
  Click(1, 2);
  EXPECT_EQ(Text("lMessage"), "You travelled to 1, 2.");
  EXPECT_EQ(Position(), "1, 2");
  EXPECT_EQ(Entry("Moved"), "Yes");
}

TEST_F(WorldWindowTest, AJourneyTellsTheCityViewAndTheWeaponsmithToLookAgain) {
  LoadGame();
  messaging_.Sent();  // nothing but what follows
  Click(5, 6);        // refused: nothing changed, nothing to tell
  EXPECT_TRUE(messaging_.Sent().empty());
  // Both other windows show where the player stands: they read it again at once, not only at
  // the end of the turn.
  Click(2, 3);
  std::vector<std::string> sent;
  for (const Data::LinePair& entry : messaging_.Sent()) sent.push_back(entry.Value);
  EXPECT_EQ(sent, (std::vector<std::string>{"SENDTO [PC1] Vorrik City: Refresh",
                                            "SENDTO [PC1] Vorrik Weapons: Refresh"}));
}

TEST_F(WorldWindowTest, TravelsByKeyboardWithTheArrowsAndEnter) {
  LoadGame();
  Map()->setFocus();
  // The cursor starts on the player, stays on the map, and Enter travels to it.
  QTest::keyClick(Map(), Qt::Key_Right);
  QTest::keyClick(Map(), Qt::Key_Down);
  EXPECT_EQ(Map()->Cursor(), QPoint(4, 5));
  EXPECT_EQ(Position(), "3, 4") << "moving the cursor is no journey";
  QTest::keyClick(Map(), Qt::Key_Return);
  EXPECT_EQ(Position(), "4, 5");
  EXPECT_EQ(Entry("Moved"), "Yes");
  EXPECT_EQ(Map()->Cursor(), QPoint(4, 5));

  EndTurn();
  for (int i = 0; i < 20; ++i) QTest::keyClick(Map(), Qt::Key_Left);
  EXPECT_EQ(Map()->Cursor(), QPoint(1, 5));
  QTest::keyClick(Map(), Qt::Key_Enter);
  EXPECT_EQ(Text("lMessage"), "1, 5 is beyond your reach: you travel 1 square a day.");
  QTest::keyClick(Map(), Qt::Key_Right);
  QTest::keyClick(Map(), Qt::Key_Right);
  QTest::keyClick(Map(), Qt::Key_Up);
  QTest::keyClick(Map(), Qt::Key_Enter);
  EXPECT_EQ(Position(), "3, 4");
}

TEST_F(WorldWindowTest, LeavesACityForAnotherMapsStartSquare) {
  LoadGame();
  auto* travel = Find<QPushButton>("TravelMap");
  ASSERT_TRUE(travel->isEnabled());
  QTest::mouseClick(travel, Qt::LeftButton);
  EXPECT_EQ(Text("lMessage"), "You travelled to The Southern March: 5, 3, in Karst.");
  EXPECT_EQ(Entry("Map"), "Southmarch.map");
  EXPECT_EQ(Position(), "5, 3");
  EXPECT_EQ(Entry("Moved"), "Yes");
  EXPECT_EQ(Text("lTitle"), "The Southern March (16 x 10 squares)");
  EXPECT_EQ(Map()->Cursor(), QPoint(5, 3));
  EXPECT_FALSE(travel->isEnabled()) << "that took the day";
}

TEST_F(WorldWindowTest, AnswersTheQueryAndDropsOtherMessages) {
  LoadGame();
  messaging_.Sent();  // nothing but what follows
  messaging_.Deliver("PC3", " ? ");
  messaging_.Deliver("PC3", "Attack,PC7");
  messaging_.Deliver("PC4", "!");
  window_.ReceiverTick();
  window_.ReceiverTick();  // the ping ends a tick's taking
  EXPECT_EQ(platform::FileLength(messaging_.queue), 0);
  const std::vector<Data::LinePair> sent = messaging_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Value, "SENDTO [PC3] User:ZUN Vorrik game -- World travel v100");
  EXPECT_EQ(sent[1].Value, "SENDTO [PC4] User:!!");
}

}  // namespace
}  // namespace world

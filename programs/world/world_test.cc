// The travel rules on the sample game's real databanks, in the test's own ZUN_ROOT.
#include "programs/world/world.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "programs/game/sample_game_testing.h"
#include "tests/support/test_env.h"

namespace world {
namespace {

using gametest::kTavo;

// The cases cover flooring, the minimum of 1, text after a leading number, text with no number,
// and the upper cap.
TEST(WorldRules, ReachIsTheSpeedRoundedDownAndAtLeastOne) {
  struct Case {
    const char* speed;
    int reach;
  } cases[] = {{"1.5", 1}, {"2", 2},    {"2.99", 2},       {"0.4", 1},       {"", 1},
               {"-3", 1},  {"fast", 1}, {" 3 squares", 3}, {"1e30", 1000000}};
  for (const Case& c : cases) EXPECT_EQ(Reach(c.speed), c.reach) << c.speed;
}

TEST(WorldRules, AStepGoesToAnyOfTheEightNeighbours) {
  EXPECT_EQ(Steps(3, 4, 4, 5), 1);
  EXPECT_EQ(Steps(3, 4, 2, 3), 1);
  // Only x differs by 3, and a step may move diagonally, so the count is 3.
  EXPECT_EQ(Steps(3, 4, 6, 5), 3);
  EXPECT_EQ(Steps(3, 4, 3, 4), 0);
}

class Travelling : public testing::Test {
 protected:
  // Each test installs the sample game afresh, so entries written by one test do not reach the
  // next.
  void SetUp() override { game_ = gametest::InstallSampleGame(); }
  std::string Entry(const char* key) { return Data::Query(kTavo, key); }
  void Put(const char* key, const char* value) { Data::Set(kTavo, key, value); }
  game::Game game_;
};

// The cases share one databank in order, and only the last is made; the checks after the loop see
// 2, 3, which shows that each refusal wrote nothing.
TEST_F(Travelling, ASquareWithinReachOnTheMapTakesTheDay) {
  // Tavo stands in Quorvel (3, 4) on the Northern Reach (12 x 8) with speed 1.5: reach 1.
  struct Case {
    int x, y;
    bool made;
    const char* text;
  } cases[] = {
      {3, 4, false, "You stand on 3, 4 already"},
      {5, 4, false, "5, 4 is beyond your reach: you travel 1 square a day"},
      {1, 1, false, "1, 1 is beyond your reach: you travel 1 square a day"},
      {0, 4, false, "0, 4 is off the map: it has 12 x 8 squares"},
      {13, 4, false, "13, 4 is off the map: it has 12 x 8 squares"},
      {3, 9, false, "3, 9 is off the map: it has 12 x 8 squares"},
      {2, 3, true, "You travelled to 2, 3"},
  };
  for (const Case& c : cases) {
    const Journey journey = Travel(game_, kTavo, c.x, c.y);
    EXPECT_EQ(journey.made, c.made) << c.x << ", " << c.y;
    EXPECT_EQ(journey.text, c.text);
  }
  EXPECT_EQ(Entry("World X"), "2");
  EXPECT_EQ(Entry("World Y"), "3");
  EXPECT_EQ(Entry("Moved"), "Yes");
  // A journey on the same map leaves "Map" as it was.
  EXPECT_EQ(Entry("Map"), "Northreach.map");

  // One journey a day: refused until "Moved" is gone, then the next day goes on from there.
  const Journey again = Travel(game_, kTavo, 1, 2);
  EXPECT_FALSE(again.made);
  EXPECT_EQ(again.text, "You have travelled today: end the turn in the main menu to travel again");
  EXPECT_EQ(Entry("World X"), "2");
  // Removing "Moved" clears the day's journey, as the main menu's end of turn does in the window
  // tests.
  Data::RemoveEntry(kTavo, "Moved");
  const Journey next = Travel(game_, kTavo, 1, 2);
  EXPECT_TRUE(next.made);
  Data::RemoveEntry(kTavo, "Moved");
  // From 1, 2, the square 1, 1 is one step away, and Ashford stands there.
  EXPECT_EQ(Travel(game_, kTavo, 1, 1).text, "You travelled to 1, 1, in Ashford");
}

// Speed 2.7 gives a reach of 2. From the start square 3, 4, the square 6, 4 is 3 steps away and is
// refused, while 5, 2 is 2 steps away and is made.
TEST_F(Travelling, ReachFollowsTheSpeedAndStartsFromTheStartSquareWithoutAPosition) {
  Put("Speed", "2.7");
  Data::RemoveEntry(kTavo, "World X");  // no position: the start square of his map, 3, 4
  Data::RemoveEntry(kTavo, "Map");      // no map: the first map
  EXPECT_EQ(Travel(game_, kTavo, 6, 4).text,
            "6, 4 is beyond your reach: you travel 2 squares a day");
  EXPECT_TRUE(Travel(game_, kTavo, 5, 2).made);
  EXPECT_EQ(Entry("World X"), "5");
  EXPECT_EQ(Entry("World Y"), "2");
}

TEST_F(Travelling, FromACityToAnotherMapsStartSquare) {
  // Out of a city, no other map.
  Put("World X", "4");
  EXPECT_EQ(TravelToMap(game_, kTavo, "Southmarch.map").text,
            "You can travel to another map only from a city");
  // From Quorvel: to the map he is on, to a map the game lacks, and to the Southern March.
  Put("World X", "3");
  EXPECT_EQ(TravelToMap(game_, kTavo, "Northreach.map").text,
            "You are on The Northern Reach already");
  // A map the game lacks has no start square, so it gets that refusal with its file name.
  EXPECT_EQ(TravelToMap(game_, kTavo, "Nowhere.map").text,
            "There is no start square on the map Nowhere.map");
  const Journey journey = TravelToMap(game_, kTavo, "Southmarch.map");
  EXPECT_TRUE(journey.made);
  EXPECT_EQ(journey.text, "You travelled to The Southern March: 5, 3, in Karst");
  EXPECT_EQ(Entry("Map"), "Southmarch.map");
  EXPECT_EQ(Entry("World X"), "5");
  EXPECT_EQ(Entry("World Y"), "3");
  EXPECT_EQ(Entry("Moved"), "Yes");
  // That took the day.
  EXPECT_EQ(TravelToMap(game_, kTavo, "Northreach.map").text,
            "You have travelled today: end the turn in the main menu to travel again");
}

TEST_F(Travelling, AJourneyThatCannotBeWrittenSaysSo) {
  // No such databank exists here, so the change cannot be written.
  const Journey journey = Travel(game_, "nobody.psn", 3, 3);
  EXPECT_FALSE(journey.made);
  EXPECT_EQ(journey.text, "The journey could not be written; nothing has changed");
}

TEST_F(Travelling, ThePeopleOnAMapAreThoseOfPeopleWithThePlayerMarked) {
  std::vector<std::string> north;
  for (const Person& person : PeopleOn(game_, "Northreach.map"))
    north.push_back(person.name + (person.player ? " (player)" : ""));
  // The names follow People's line order, and only the "I" databank is marked as the player.
  EXPECT_EQ(north, (std::vector<std::string>{"Tavo Renn (player)", "Mira of Ashford"}));
  const std::vector<Person> south = PeopleOn(game_, "SOUTHMARCH.map");
  ASSERT_EQ(south.size(), 1u);
  EXPECT_EQ(south[0].name, "Brannoc the Grey");
  EXPECT_EQ(south[0].place.x, 5);
}

}  // namespace
}  // namespace world

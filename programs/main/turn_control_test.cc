/*
 * Tests the turn timer's check and the end of a turn. TurnIsDueTest runs a table of last turn
 * times, clock readings and turn-time texts through TurnIsDue. Before each EndTurnTest, SetUp
 * points the router queue at a host file, sets the local ID and writes a person databank, and the
 * tests check what EndTurn removes and queues. LastTurnTimeTest checks how the returned time is
 * rounded.
 */
#include "programs/main/turn_control.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/status/status.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace vorrik_main {
namespace {

// One check: the last turn time, the clock reading, the turn-time text and whether a turn is due.
struct DueCase {
  int32_t last_turn_time;
  float now;
  const char* turn_time;
  bool due;
};

void PrintTo(const DueCase& c, std::ostream* out) {
  *out << "last " << c.last_turn_time << ", now " << c.now << ", \"" << c.turn_time << '"';
}

class TurnIsDueTest : public testing::TestWithParam<DueCase> {};

TEST_P(TurnIsDueTest, MoreThanTheTurnTimeMustHavePassed) {
  const DueCase& c = GetParam();
  EXPECT_EQ(TurnIsDue(c.last_turn_time, c.now, c.turn_time), c.due);
}

// For {100, 110.25f, "10"} the distance is 10.25 > 10, so due; at 110.0 it equals 10 and is not.
// With "-1" the limit is below 0, so even a distance of 0 is due.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnIsDueTest,
    testing::Values(
        // "10": the first tick more than ten seconds after the last turn.
        DueCase{100, 109.75f, "10", false}, DueCase{100, 110.0f, "10", false},
        DueCase{100, 110.25f, "10", true},
        // The distance counts both ways.
        DueCase{100, 90.0f, "10", false}, DueCase{100, 89.5f, "10", true},
        // No turn yet in this run: the first tick ends one, except just after midnight.
        DueCase{0, 30000.5f, "10", true}, DueCase{0, 9.5f, "10", false},
        // After midnight the clock starts again from 0: a large distance.
        DueCase{86399, 0.5f, "10", true},
        // The leading number of the text; an empty or non-numeric text reads 0.
        DueCase{100, 105.5f, " 5 seconds", true}, DueCase{100, 104.5f, " 5 seconds", false},
        DueCase{100, 102.0f, "2.5", false}, DueCase{100, 102.75f, "2.5", true},
        DueCase{100, 100.5f, "", true}, DueCase{100, 100.5f, "soon", true},
        DueCase{100, 100.0f, "", false}, DueCase{100, 100.0f, "-1", true}));

// The host path of the queue file that SetUp gives as "ZUNC PO Input".
std::string HostQueue() {
  return testenv::Host("C:\\Temp\\router.in");
}

class EndTurnTest : public testing::Test {
 protected:
  void SetUp() override {
    // "ZUNC PO Input" in C:\FileLoc sends the messages to C:\Temp\router.in, the queue the tests
    // read back.
    Data::Set("C:\\FileLoc", "ZUNC PO Input", "C:\\Temp\\router.in");
    gametest::SetStatus("Local ID", "PC7");
    // "Moved" stands between two other entries, so the check sees that only its line goes and the
    // rest keep their order.
    testenv::WriteHostFile(testenv::Host("C:\\Program\\ann.psn"),
                           "World X=3\r\nMoved=Yes\r\nSpeed=2\r\n");
  }
};

TEST_F(EndTurnTest, ClearsMovedAndSendsEndTurnToThreePrograms) {
  EXPECT_EQ(EndTurn("ann.psn", 1234.25f), 1234);
  EXPECT_EQ(Data::Query("ann.psn", "Moved"), "");
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\ann.psn")),
            "World X=3\r\nSpeed=2\r\n");
  // The queue must hold exactly the lines of the three "End turn" messages from and to PC7.
  EXPECT_EQ(gametest::QueueTextLines("C:\\Temp\\router.in"), gametest::EndOfTurnLines("PC7"));
}

TEST_F(EndTurnTest, WithoutAPlayerOnlyTheMessagesGoOut) {
  EndTurn("", 10.0f);
  EXPECT_EQ(Data::Query("ann.psn", "Moved"), "Yes");
  // The six queue lines show the three messages still go out when no person is given.
  EXPECT_EQ(gametest::QueueTextLines("C:\\Temp\\router.in").size(), 6u);
}

TEST_F(EndTurnTest, WithoutARouterQueueTheMoveIsStillCleared) {
  // With an empty queue setting nothing reaches router.in, yet "Moved" is still removed.
  Data::Set("C:\\FileLoc", "ZUNC PO Input", "");
  EndTurn("ann.psn", 10.0f);
  EXPECT_EQ(Data::Query("ann.psn", "Moved"), "");
  EXPECT_EQ(testenv::ReadHostFile(HostQueue()), "");
}

struct RoundCase {
  float now;
  int32_t last_turn_time;
};

void PrintTo(const RoundCase& c, std::ostream* out) {
  *out << c.now;
}

class LastTurnTimeTest : public testing::TestWithParam<RoundCase> {};

TEST_P(LastTurnTimeTest, IsTheClockRoundedHalfToEven) {
  EXPECT_EQ(EndTurn("", GetParam().now), GetParam().last_turn_time);
}

// 100.5 gives 100 and 101.5 gives 102, a half going to the even neighbour; 86399.5 gives 86400,
// one past the day's last second.
INSTANTIATE_TEST_SUITE_P(Cases, LastTurnTimeTest,
                         testing::Values(RoundCase{100.5f, 100}, RoundCase{101.5f, 102},
                                         RoundCase{101.25f, 101}, RoundCase{101.75f, 102},
                                         RoundCase{0.0f, 0}, RoundCase{86399.5f, 86400}));

}  // namespace
}  // namespace vorrik_main

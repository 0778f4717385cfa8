/*
 * Table-driven checks of the two helpers that the message timer uses: how CityCommand normalises a
 * message, and which pulses ReceiverInterval passes through or replaces with the default. Each
 * failure prints its input.
 */
#include "programs/city/city.h"

#include <climits>

#include <gtest/gtest.h>

namespace city {
namespace {

TEST(CityCommandTest, TrimsAndIgnoresLetterCase) {
  struct Case {
    const char* message;
    Command command;
  } cases[] = {
      {"?", Command::kQuery},        {"  ?  ", Command::kQuery},
      {"END TURN", Command::kVisit}, {"  end turn ", Command::kVisit},
      {"Refresh", Command::kVisit},  {" visit", Command::kVisit},
      {"ENDTURN", Command::kNone},   {"VISIT NOW", Command::kNone},
      {"??", Command::kNone},        {"VISIT\r\n", Command::kNone},  // only blanks are removed
      {"", Command::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(CityCommand(c.message), c.command) << c.message;
}

// The bounds 1 and 65535 are both accepted. Zero, negatives and 65536 upward, including the int32
// extremes, all fall back to 1000.
TEST(ReceiverIntervalTest, TakesThePulseOnlyWhenATimerAcceptsIt) {
  struct Case {
    int32_t pulse;
    int interval;
  } cases[] = {
      {1000, 1000},
      {250, 250},
      {1, 1},
      {65535, 65535},
      // A pulse no timer takes must neither stop the timer nor park it for weeks.
      {0, 1000},
      {-5, 1000},
      {INT_MIN, 1000},
      {65536, 1000},
      {INT_MAX, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(ReceiverInterval(c.pulse), c.interval) << c.pulse;
}

}  // namespace
}  // namespace city

#include "framework/platform/clock.h"

#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LogFractionTest, WritesTheFractionLikeTheLogs) {
  struct Case {
    float seconds;
    std::string expected;
  };
  const Case cases[] = {
      {0.5f, ".5"},
      {12.5f, ".5"},
      {45296.37109375f, ".3710938"},  // 12:34:56 and a float's fraction
      {0.37109375f, ".3710938"},
      {3.0f, ""},  // a whole second has no fraction
      {0.0f, ""},
      {86399.9921875f, ".9921875"},
      {0.25f, ".25"},
      {0.1f, ".1"},  // the float 0.1 is 0.100000001...: seven digits say .1
      {0.125f, ".125"},
      {1e-5f, ".00001"},  // small fractions stay in plain decimal form
      {0.99999994f, ".9999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogFraction(c.seconds), c.expected) << c.seconds;
}

TEST(LogFractionTest, NeverMoreThanSevenSignificantDigits) {
  for (float seconds = 0.0f; seconds < 3.0f; seconds += 0.0123f) {
    std::string text = LogFraction(seconds);
    if (text.empty()) continue;
    ASSERT_EQ(text[0], '.') << seconds;
    std::string digits = text.substr(text.find_first_not_of(".0"));
    EXPECT_LE(digits.size(), 7u) << seconds << " " << text;
    EXPECT_NE(text.back(), '0') << text;
  }
}

TEST(ClockTest, TextsHaveTheirFixedForms) {
  const ClockReading now = ReadClock();
  EXPECT_TRUE(std::regex_match(now.date, std::regex(R"((0[1-9]|1[0-2])-[0-3]\d-\d{4})")))
      << now.date;
  EXPECT_TRUE(std::regex_match(now.time, std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)")))
      << now.time;
  EXPECT_TRUE(std::regex_match(DateTimeText(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
      << DateTimeText();
}

TEST(ClockTest, DateTimeTextOfAKnownMoment) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(DateTimeTextOf(0), "01/01/1970 00:00:00");
  EXPECT_EQ(DateTimeTextOf(1700000000), "11/14/2023 22:13:20");
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(DateTimeTextOf(1700000000), "11/14/2023 17:13:20");
}

TEST(ClockTest, SecondsSinceMidnightAgreeWithTheTimeText) {
  setenv("TZ", "UTC", 1);
  tzset();
  std::string before = ReadClock().time;
  float seconds = SecondsSinceMidnight();
  std::string after = ReadClock().time;
  ASSERT_GE(seconds, 0.0f);
  ASSERT_LT(seconds, 86400.0f);
  auto of = [](const std::string& t) {
    return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 +
           std::stoi(t.substr(6, 2));
  };
  int whole = static_cast<int>(seconds);
  // Unless midnight passed in between, the reading lies between the two texts.
  if (of(after) >= of(before)) {
    EXPECT_GE(whole, of(before));
    EXPECT_LE(whole, of(after));
  }
}

// A reading never names a second that has not begun, late in the day where single precision
// steps by almost 8 ms, and at its very end, which would round up to 86400.
TEST(ClockTest, AReadingStaysInsideItsSecond) {
  struct Case {
    int whole;
    long nanoseconds;
  };
  const Case cases[] = {{0, 0},
                        {0, 999'999'999},
                        {43'200, 500'000'000},
                        {79'199, 998'000'000},
                        {79'199, 999'999'999},
                        {86'399, 999'999'999}};
  for (const Case& c : cases) {
    const float seconds = SecondsSinceMidnightAt(c.whole, c.nanoseconds);
    EXPECT_GE(seconds, static_cast<float>(c.whole)) << c.whole << " " << c.nanoseconds;
    EXPECT_LT(seconds, static_cast<float>(c.whole + 1)) << c.whole << " " << c.nanoseconds;
    EXPECT_NEAR(seconds, c.whole + c.nanoseconds / 1e9, 0.008) << c.whole << " " << c.nanoseconds;
  }
  EXPECT_LT(SecondsSinceMidnightAt(86'399, 999'999'999), 86'400.0f);
}

TEST(ClockTest, OneReadingGivesDateTimeAndSecondsOfTheSameMoment) {
  setenv("TZ", "UTC", 1);
  tzset();
  // Many readings, so some land close to the turn of a second.
  for (int i = 0; i < 20000; ++i) {
    ClockReading reading = ReadClock();
    ASSERT_EQ(reading.date.size(), 10u);
    ASSERT_EQ(reading.time.size(), 8u);
    int whole = std::stoi(reading.time.substr(0, 2)) * 3600 +
                std::stoi(reading.time.substr(3, 2)) * 60 + std::stoi(reading.time.substr(6, 2));
    // The reading stays inside the second that the time text names.
    double seconds = reading.seconds;
    ASSERT_GE(seconds, whole) << reading.time;
    ASSERT_LT(seconds, whole + 1.0) << reading.time;
  }
}

TEST(ClockTest, MonotonicClockNeverGoesBack) {
  int64_t last = MonotonicNanoseconds();
  for (int i = 0; i < 1000; ++i) {
    int64_t now = MonotonicNanoseconds();
    ASSERT_GE(now, last);
    last = now;
  }
  SleepMilliseconds(0);
  SleepMilliseconds(-5);
}

TEST(RandomNumberTest, LiesInTheUnitIntervalAndVaries) {
  std::set<double> seen;
  for (int i = 0; i < 1000; ++i) {
    double value = RandomNumber();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
    seen.insert(value);
  }
  EXPECT_GT(seen.size(), 990u);
}

}  // namespace
}  // namespace platform

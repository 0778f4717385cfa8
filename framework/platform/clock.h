// Clock and dates in the system's forms.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Seconds since local midnight, single precision, as the system's clock.
float SecondsSinceMidnight();
// The single-precision reading of a moment `whole_seconds` and `nanoseconds` after midnight: never
// in a later second than the moment's own, though single precision would round up to it.
float SecondsSinceMidnightAt(int whole_seconds, long nanoseconds);
// One reading of the clock in the three forms a log record needs, so that its date, time and
// fraction describe the same moment even when the second turns between them.
struct ClockReading {
  float seconds = 0.0f;  // since local midnight, as SecondsSinceMidnight
  std::string date;      // "mm-dd-yyyy"
  std::string time;      // "hh:mm:ss"
};
ClockReading ReadClock();
// The fractional part of a clock reading as the logs write it: ".5", ".3710938" (at most 7
// significant digits, no leading zero), "" at a whole second.
std::string LogFraction(float seconds);
// Now as the general date-time text "mm/dd/yyyy hh:mm:ss".
std::string DateTimeText();
// A moment given in seconds since the epoch as "mm/dd/yyyy hh:mm:ss" in local time.
std::string DateTimeTextOf(int64_t epoch_seconds);
// Nanoseconds from an arbitrary start that never jumps, for waits that must not depend on
// midnight or on changes of the wall clock.
int64_t MonotonicNanoseconds();
void SleepMilliseconds(int milliseconds);
// A random number in [0, 1).
double RandomNumber();

}  // namespace platform

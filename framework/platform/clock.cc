// Clock readings and date texts from the local time.
#include "framework/platform/clock.h"

#include <errno.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <mutex>
#include <random>

namespace platform {
namespace {

// Shared by every caller of RandomNumber; the mutex guards both the seeded flag and the generator,
// so concurrent first calls seed it only once.
struct ClockState {
  std::mutex mutex;
  bool seeded = false;
  std::mt19937_64 generator;
};

// The function-local static is built on first use.
ClockState& State() {
  static ClockState state;
  return state;
}

// The instant and its local breakdown come from one clock_gettime, so the seconds and the texts
// built from them describe the same moment. Returns false when either call fails.
bool Now(struct timespec* now, struct tm* local) {
  if (clock_gettime(CLOCK_REALTIME, now) != 0) return false;
  return localtime_r(&now->tv_sec, local) != nullptr;
}

// Callers pass three two- or four-digit numbers, which fit the 80 bytes.
std::string Format(const char* format, int a, int b, int c) {
  char text[80];
  snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// The whole seconds come from the local fields rather than tv_sec, so they count from local
// midnight: 12:34:56 gives 45296.
float Seconds(const struct timespec& now, const struct tm& local) {
  return SecondsSinceMidnightAt(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec,
                                now.tv_nsec);
}

}  // namespace

// Single precision rounds the last moments of a second up to the next one (and the day's last up
// to 86400): the reading is kept inside the moment's own second.
float SecondsSinceMidnightAt(int whole_seconds, long nanoseconds) {
  // For 86399 s and 999999999 ns, the double 86399.999999999 rounds to 86400.0f, so the function
  // returns nextafter(86400, 0), which is 86399.9921875.
  const float seconds = static_cast<float>(whole_seconds + static_cast<double>(nanoseconds) / 1e9);
  const float next = static_cast<float>(whole_seconds + 1);
  return seconds >= next ? std::nextafter(next, 0.0f) : seconds;
}

float SecondsSinceMidnight() {
  struct timespec now;
  struct tm local;
  if (!Now(&now, &local)) return 0.0f;
  return Seconds(now, local);
}

ClockReading ReadClock() {
  ClockReading reading;
  struct timespec now;
  struct tm local;
  if (!Now(&now, &local)) return reading;
  reading.seconds = Seconds(now, local);
  reading.date = Format("%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  reading.time = Format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return reading;
}

std::string LogFraction(float seconds) {
  float fraction = seconds - std::floor(seconds);
  // An integral value, zero or NaN has no fraction to write and returns "".
  if (!(fraction > 0.0f && fraction < 1.0f)) return "";
  // Seven significant digits in plain decimal form, even for fractions below a ten-thousandth.
  int exponent = static_cast<int>(std::floor(std::log10(static_cast<double>(fraction))));
  // For 0.37109375, log10 is about -0.43, so the exponent is -1 and 7 decimals give "0.3710938".
  int decimals = 6 - exponent;
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, static_cast<double>(fraction),
                              std::chars_format::fixed, decimals);
  std::string digits(text, result.ptr);
  // A fraction just below a power of ten can round up a digit; one less decimal keeps seven.
  size_t first = digits.find_first_not_of("0.");
  // For 1e-5f, which is 9.99999974...e-06, 12 decimals round to "0.000010000000", eight digits
  // from the "1", so 11 decimals are used instead.
  if (first != std::string::npos && digits.size() - first > 7 && decimals > 0) {
    result = std::to_chars(text, text + sizeof text, static_cast<double>(fraction),
                           std::chars_format::fixed, decimals - 1);
    digits.assign(text, result.ptr);
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  if (digits.empty() || digits == "0") return "";
  // The leading zero is removed, so "0.5" becomes ".5".
  if (digits[0] == '0') digits.erase(0, 1);
  return digits;
}

std::string DateTimeText() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return "";
  return DateTimeTextOf(now.tv_sec);
}

std::string DateTimeTextOf(int64_t epoch_seconds) {
  time_t seconds = static_cast<time_t>(epoch_seconds);
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return "";
  return Format("%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900) + " " +
         Format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

int64_t MonotonicNanoseconds() {
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  // For 1500 ms this gives {1, 500000000}.
  struct timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // nanosleep writes the time still left into wait, so an interrupted sleep resumes with only the
  // remainder; any other error ends the wait.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

double RandomNumber() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.seeded) {
    std::random_device device;
    // The seed mixes two random_device draws, the process id and the monotonic clock.
    std::seed_seq seed{device(), device(), static_cast<unsigned>(getpid()),
                       static_cast<unsigned>(MonotonicNanoseconds())};
    s.generator.seed(seed);
    s.seeded = true;
  }
  return std::uniform_real_distribution<double>(0.0, 1.0)(s.generator);
}

}  // namespace platform

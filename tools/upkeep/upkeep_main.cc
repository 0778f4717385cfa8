// Upkeep: the STATUS maintenance program that the size guard starts. It registers as "Upkeep",
// brings the STATUS databank below 30720 bytes, unregisters and ends.
#include <cstdint>

#include "framework/platform/clock.h"
#include "framework/platform/signals.h"
#include "framework/status/status.h"
#include "tools/upkeep/shrink.h"

namespace {

// The program that started Upkeep learns that it runs only from its " running" entry, which it
// reads about once a second; the entry stays "Yes" at least this long so that it is seen.
constexpr int64_t kShownRunningNanoseconds = 3'000'000'000;

}  // namespace

int main() {
  platform::IgnoreWriteFailureSignals();
  // The guard waits for this program; it must not wait for itself.
  STATUS::SetSizeGuardOff(true);
  STATUS::RegisterApplication("Upkeep");
  int64_t registered = platform::MonotonicNanoseconds();
  upkeep::ShrinkStatusDatabank(STATUS::StatusDatabankPath());
  int64_t shown = platform::MonotonicNanoseconds() - registered;
  if (shown < kShownRunningNanoseconds) {
    platform::SleepMilliseconds(static_cast<int>((kShownRunningNanoseconds - shown) / 1'000'000));
  }
  STATUS::UnregisterApplication("Upkeep");
  return 0;
}

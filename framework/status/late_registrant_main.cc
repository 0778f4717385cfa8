// Helper program for the launching tests: a program that registers as "Late App" about two
// seconds after it starts, and records the show state it was started with.
#include <string>

#include "framework/platform/clock.h"
#include "framework/platform/process.h"
#include "framework/status/status.h"

int main() {
  platform::SleepMilliseconds(2000);
  STATUS::RegisterApplication("Late App");
  STATUS::RegisterInformation("Late App", "Show state", std::to_string(platform::StartShowState()));
  return 0;
}

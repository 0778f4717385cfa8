// Helper program for the launching tests: a program that registers as "Late App" about two
// seconds after it starts, records the show state it was started with and its process id (for the
// tests to kill it), and stays alive while registered (a registration counts only while its
// program lives).
#include <unistd.h>

#include <string>

#include "framework/platform/clock.h"
#include "framework/platform/process.h"
#include "framework/status/stand_in.h"
#include "framework/status/status.h"

int main() {
  platform::SleepMilliseconds(2000);
  STATUS::RegisterApplication("Late App");
  STATUS::RegisterInformation("Late App", "Show state", std::to_string(platform::StartShowState()));
  STATUS::RegisterInformation("Late App", "Process", std::to_string(getpid()));
  status_stand_in::StayWhileRegistered("Late App");
  return 0;
}

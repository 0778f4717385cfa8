// A small program for the main menu's window tests: it registers under the app name given in
// VORRIK_TEST_APP_NAME, records the show state it was started with as its information
// "Show state", and stays alive while registered (a registration counts only while its program
// lives).
#include <cstdlib>
#include <string>

#include "framework/platform/process.h"
#include "framework/status/stand_in.h"
#include "framework/status/status.h"

int main() {
  const char* app = std::getenv("VORRIK_TEST_APP_NAME");
  if (app == nullptr || *app == '\0') return 2;
  STATUS::RegisterApplication(app);
  STATUS::RegisterInformation(app, "Show state", std::to_string(platform::StartShowState()));
  status_stand_in::StayWhileRegistered(app);
  return 0;
}

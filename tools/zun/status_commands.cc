// zun status ...: the status registry from the shell, under the console's own program folder.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

const char kStatusUsage[] =
    "usage: zun status register APP            registers APP as running, from this program (it\n"
    "                                          reads as running only while a program of it lives)\n"
    "       zun status unregister APP          marks APP as not running\n"
    "       zun status info APP NAME [VALUE]   prints APP's information NAME, or records VALUE\n"
    "       zun status installed APP           prints True or False\n"
    "       zun status running APP             prints True or False\n"
    "       zun status run APP STATE           starts APP's registered path in a show state\n"
    "       zun status ensure APP STATE        starts APP unless it runs, waits for it\n"
    "       zun status local-id [ID]           prints the local ID, or records ID as it\n"
    "       zun status pulse                   prints the pulse in milliseconds\n"
    "       zun status list                    every program in STATUS: running, path, last "
    "login\n"
    "STATE: 1 normal and active, 4 normal without the focus, 6 minimized.\n";

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

bool ParseState(const std::string& text, int32_t* state) {
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *state);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

std::string StatusDatabank() {
  if (STATUS::StatusDatabankPath().empty()) STATUS::LocateStatusDatabank();
  return STATUS::StatusDatabankPath();
}

// The app names of the STATUS databank in the order they first appear, taken from the keys that
// registration writes.
std::vector<std::string> AppNames(const std::string& status) {
  static const char* const kSuffixes[] = {" running", " path", " last login date",
                                          " last login time"};
  std::vector<std::string> names;
  int32_t count = Data::CountLines(status);
  for (int32_t n = 1; n <= count; ++n) {
    std::string key = Data::QueryByLineNumber(status, n).Key;
    std::string upper = platform::UpperCase(key);
    for (const char* suffix : kSuffixes) {
      std::string upper_suffix = platform::UpperCase(suffix);
      if (upper.size() <= upper_suffix.size() || !upper.ends_with(upper_suffix)) continue;
      std::string name = platform::Trim(key.substr(0, key.size() - upper_suffix.size()));
      bool known = false;
      for (const std::string& seen : names) {
        known = known || platform::UpperCase(seen) == platform::UpperCase(name);
      }
      if (!known) names.push_back(name);
      break;
    }
  }
  return names;
}

int List() {
  std::string status = StatusDatabank();
  for (const std::string& app : AppNames(status)) {
    std::string running = Data::Query(status, app + " running");
    // A "Yes" left by a program that died is shown, and set, as "No", as IsRunning answers.
    if (platform::UpperCase(platform::Trim(running)) == "YES" && !STATUS::IsRunning(app)) {
      running = "No";
    }
    Print(app + " | running " + (running.empty() ? "-" : running) + " | path " +
          Data::Query(status, app + " path") + " | last login " +
          Data::Query(status, app + " last login date") + " " +
          Data::Query(status, app + " last login time"));
  }
  return 0;
}

int Usage() {
  return Misuse(
      "status: usage: zun status register|unregister|installed|running APP, info APP NAME "
      "[VALUE], run|ensure APP STATE, local-id [ID], pulse, list (zun status --help)");
}

}  // namespace

int RunStatus(const Words& args) {
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  size_t count = args.size() - 1;
  if (command == "--help") {
    std::printf("%s", kStatusUsage);
    return 0;
  }
  if (count == 1 && command == "register") {
    STATUS::RegisterApplication(args[1]);
  } else if (count == 1 && command == "unregister") {
    STATUS::UnregisterApplication(args[1]);
  } else if (count == 2 && command == "info") {
    Print(STATUS::RetrieveInformation(args[1], args[2]));
  } else if (count == 3 && command == "info") {
    STATUS::RegisterInformation(args[1], args[2], args[3]);
  } else if (count == 1 && command == "installed") {
    Print(STATUS::IsInstalled(args[1]) ? "True" : "False");
  } else if (count == 1 && command == "running") {
    Print(STATUS::IsRunning(args[1]) ? "True" : "False");
  } else if (count == 2 && (command == "run" || command == "ensure")) {
    int32_t state = 0;
    if (!ParseState(args[2], &state)) {
      return Misuse("status " + command + ": STATE must be a whole number (1, 4 or 6)");
    }
    if (command == "run") {
      STATUS::RunApplication(args[1], state);
    } else {
      STATUS::EnsureRunning(args[1], state);
    }
  } else if (count == 0 && command == "local-id") {
    Print(STATUS::RetrieveLocalID());
  } else if (count == 1 && command == "local-id") {
    Data::Set(StatusDatabank(), "Local ID", args[1]);
  } else if (count == 0 && command == "pulse") {
    Print(std::to_string(STATUS::RetrievePulse()));
  } else if (count == 0 && command == "list") {
    return List();
  } else {
    return Usage();
  }
  return 0;
}

}  // namespace zun

// zun status ...: the status registry from the shell, under the console's own program folder.
#include <charconv>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "framework/data/data.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

void Print(const std::string& text) {
  PrintLine(text);
}

// Prints True or False; False is status 1, as `test` answers.
int Answer(bool answer, const std::string& reason) {
  // The word is printed in both cases, so a script can read the answer from output as well as from
  // the exit status.
  Print(answer ? "True" : "False");
  return answer ? kDone : NotDone(reason);
}

bool ParseState(const std::string& text, int32_t* state) {
  const char* end = text.data() + text.size();
  // from_chars takes no leading blanks or '+', so " 4" and "+4" are refused; "-1" is accepted.
  auto result = std::from_chars(text.data(), end, *state);
  // The whole text must be consumed: "4x" is refused, and a number past the int32 range fails
  // through ec.
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Runs a command with a show state, or reports a misuse when it is no whole number.
int WithState(const std::string& command, const std::string& text,
              const std::function<int(int32_t)>& run) {
  int32_t state = 0;
  // Only the form is checked here; any int32 value, not only 1, 4 or 6, reaches run.
  if (!ParseState(text, &state))
    return Misuse("status " + command + ": STATE must be a whole number (1, 4 or 6)");
  return run(state);
}

// The status of a checked start: 1, with what stopped it, unless the app was started or runs.
int Launched(const std::string& command, const std::string& app,
             const STATUS::LaunchResult& result) {
  const std::string where = "status " + command + ": ";
  // A kNotStarted result whose start reports ok falls through to the plain "did not start" message
  // at the end.
  switch (result.code) {
    case STATUS::Launch::kStarted:
      return kDone;
    case STATUS::Launch::kNotInstalled:
      return NotDone(where + app + " is not installed (no path in STATUS)");
    case STATUS::Launch::kNotStarted:
      // Why, in the one wording: "zun: cannot start C:\Vorrik\City.exe: Permission denied".
      if (!result.start.ok()) return Reported(result.start);
      break;
    case STATUS::Launch::kNotRunning:
      return NotDone(where + app + " was started (" + result.path +
                     ") but did not register as running in time");
  }
  return NotDone(where + app + " did not start");
}

std::string StatusDatabank() {
  // The databank is located only while no path is known, so later calls reuse the path found
  // first.
  if (STATUS::StatusDatabankPath().empty()) STATUS::LocateStatusDatabank();
  return STATUS::StatusDatabankPath();
}

// The app names of the STATUS databank in the order they first appear, taken from the keys that
// registration writes.
std::vector<std::string> AppNames(const std::string& status) {
  // Keys are matched against these endings in upper case, so "Mail Path" and "mail PATH" both give
  // the name "Mail".
  static const char* const kSuffixes[] = {" running", " path", " last login date",
                                          " last login time"};
  std::vector<std::string> names;
  int32_t count = Data::CountLines(status);
  for (int32_t n = 1; n <= count; ++n) {
    std::string key = Data::QueryByLineNumber(status, n).Key;
    std::string upper = platform::UpperCase(key);
    for (const char* suffix : kSuffixes) {
      std::string upper_suffix = platform::UpperCase(suffix);
      // The key must be longer than the ending, so a key that is only " path" yields no name.
      if (upper.size() <= upper_suffix.size() || !upper.ends_with(upper_suffix)) continue;
      // The name is cut from the key as written and trimmed, so the spelling of its first
      // appearance is the one listed.
      std::string name = platform::Trim(key.substr(0, key.size() - upper_suffix.size()));
      bool known = false;
      // The check for a name already listed ignores case, so keys differing only in case add one
      // name, not two.
      for (const std::string& seen : names) {
        known = known || platform::UpperCase(seen) == platform::UpperCase(name);
      }
      if (!known) names.push_back(name);
      // A key gives at most one name: the first ending that matches stops the search.
      break;
    }
  }
  return names;
}

int List() {
  std::string status = StatusDatabank();
  for (const std::string& app : AppNames(status)) {
    // An app without a running key prints "-" here; missing path and login values print as empty
    // text.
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
  return kDone;
}

}  // namespace

void AddStatusCommands(CLI::App* zun, int* status) {
  CLI::App* group =
      zun->add_subcommand("status", "The status registry: register, info, running, run, list...");
  group->footer(
      "The registry is used from the console's own program folder. STATE: 1 normal and active,\n"
      "4 normal without the focus, 6 minimized.");
  group->require_subcommand(1);
  AddCommand(group, "register", "APP",
             "registers APP as running, from this program (it reads as running only while a "
             "program of it lives)",
             status, [](const Words& a) {
               STATUS::RegisterApplication(a[0]);
               return kDone;
             });
  AddCommand(group, "unregister", "APP", "marks APP as not running", status, [](const Words& a) {
    STATUS::UnregisterApplication(a[0]);
    return kDone;
  });
  AddCommand(group, "info", "APP NAME [VALUE]",
             "prints APP's information NAME (status 1 when it has none), or records VALUE", status,
             [](const Words& a) {
               // With three words the value is recorded and its result reported; otherwise the
               // value is read and printed, and an empty value gives status 1 after an empty line.
               if (a.size() == 3) {
                 return Reported(STATUS::RegisterInformationChecked(a[0], a[1], a[2]));
               }
               const std::string value = STATUS::RetrieveInformation(a[0], a[1]);
               Print(value);
               return value.empty() ? NotDone("status info: " + a[0] + " has no " + a[1]) : kDone;
             });
  AddCommand(group, "installed", "APP", "prints True or False (status 1)", status,
             [](const Words& a) {
               return Answer(STATUS::IsInstalled(a[0]),
                             "status installed: " + a[0] + " has no registered path");
             });
  AddCommand(
      group, "running", "APP", "prints True or False (status 1)", status, [](const Words& a) {
        return Answer(STATUS::IsRunning(a[0]), "status running: " + a[0] + " is not running");
      });
  AddCommand(group, "run", "APP STATE", "starts APP's registered path in a show state", status,
             [](const Words& a) {
               // The inner lambda holds a by reference, which holds because WithState calls it
               // before this lambda returns.
               return WithState("run", a[1], [&a](int32_t state) {
                 return Launched("run", a[0], STATUS::RunApplicationChecked(a[0], state));
               });
             });
  AddCommand(group, "ensure", "APP STATE", "starts APP unless it runs, waits for it", status,
             [](const Words& a) {
               return WithState("ensure", a[1], [&a](int32_t state) {
                 return Launched("ensure", a[0], STATUS::EnsureRunningChecked(a[0], state));
               });
             });
  AddCommand(group, "local-id", "[ID]", "prints the local ID, or records ID as it", status,
             [](const Words& a) {
               // Without an argument the ID is read through STATUS; with one it is written
               // straight to the "Local ID" key of the located databank.
               if (a.empty()) {
                 Print(STATUS::RetrieveLocalID());
                 return kDone;
               }
               return Reported(Data::SetChecked(StatusDatabank(), "Local ID", a[0]));
             });
  AddCommand(group, "pulse", "", "prints the pulse in milliseconds", status, [](const Words&) {
    Print(std::to_string(STATUS::RetrievePulse()));
    return kDone;
  });
  AddCommand(group, "list", "", "every program in STATUS: running, path, last login", status,
             [](const Words&) { return List(); });
}

}  // namespace zun

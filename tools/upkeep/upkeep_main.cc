// Upkeep: the STATUS maintenance program that the size guard starts. It registers as "Upkeep",
// brings the STATUS databank to three quarters of the guard's limit, unregisters and ends.
#include <cstdint>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/cli/command_line.h"

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/signals.h"
#include "framework/status/status.h"
#include "tools/upkeep/shrink.h"

namespace {

// The program that started Upkeep learns that it runs only from its " running" entry, which it
// reads about once a second; the entry stays "Yes" at least this long so that it is seen.
constexpr int64_t kShownRunningNanoseconds = 3'000'000'000;

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreWriteFailureSignals();
  CLI::App app(
      "Upkeep, the STATUS maintenance program of the Vorrik game: the registry's size guard starts "
      "it to bring the STATUS databank back to three quarters of the guard's limit.",
      "Upkeep");
  app.set_version_flag("--version", std::string("Upkeep (Vorrik) ") + VORRIK_VERSION,
                       "Print the version and exit");
  if (const int ended = cli::ParseCommandLine(app, argc, argv, "Upkeep"); ended >= 0) return ended;
  // The guard waits for this program; it must not wait for itself.
  STATUS::SetSizeGuardOff(true);
  // Programs that start together may each start Upkeep; one copy does the work.
  if (!STATUS::ClaimOneCopy("Upkeep")) {
    std::fprintf(stderr, "Upkeep: Upkeep is already running on this computer; this copy ends.\n");
    return 1;
  }
  // A request to end lets the shrinking finish and the program unregister.
  platform::CatchTerminationRequests();
  STATUS::RegisterApplication("Upkeep");
  int64_t registered = platform::MonotonicNanoseconds();
  // The file that Query and Set use under that name (a name without folder: the program's).
  upkeep::ShrinkStatusDatabank(Data::ResolveDatabankPath(STATUS::StatusDatabankPath()));
  int64_t shown = platform::MonotonicNanoseconds() - registered;
  if (shown < kShownRunningNanoseconds) {
    platform::WaitForTerminationRequest(
        static_cast<int>((kShownRunningNanoseconds - shown) / 1'000'000));
  }
  STATUS::UnregisterApplication("Upkeep");
  return 0;
}

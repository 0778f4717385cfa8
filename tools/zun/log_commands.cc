// zun log start NAME [--keep]: starts one of the framework's logs in the console's folder.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/status/status.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

// A log the console can start: the name typed after "log start", the module function that opens it
// (told whether to keep the previous log), and the file it writes, which only the help text uses.
struct LogStarter {
  const char* name;
  void (*start)(bool keepPrevious);
  const char* file;
};

// Each module's log, by the name the console takes for it.
const LogStarter kLogs[] = {
    {"data", Data::StartDatabankLog, "Database_IO.log"},
    {"cfp", File::StartCfpLog, "CFP_use.log"},
    {"console", IO::StartConsoleLog, "Console_use.log"},
    {"status", STATUS::StartStatusLog, "STATUS.log"},
};

}  // namespace

// The group "log" requires exactly one subcommand, so "zun log" alone is rejected before any log
// is touched.
void AddLogCommands(CLI::App* zun, int* status) {
  std::string help =
      "Starts a log in the console's program folder; --keep keeps the previous log as its name "
      "+ \".x\", otherwise the previous log is deleted. Logs:";
  // Each log is listed as " name (file)", for example " data (Database_IO.log)".
  for (const LogStarter& log : kLogs) help += std::string(" ") + log.name + " (" + log.file + ")";
  CLI::App* group = zun->add_subcommand("log", "Start a usage log: zun log start NAME [--keep]");
  group->require_subcommand(1);
  // The flag's value lives in a shared_ptr that the lambda captures, so the storage add_flag
  // writes into outlives this function and is read when the command runs.
  auto keep = std::make_shared<bool>(false);
  CLI::App* start = AddCommand(group, "start", "NAME", help, status, [keep](const Words& a) {
    for (const LogStarter& log : kLogs) {
      if (a[0] == log.name) {
        log.start(*keep);
        return kDone;
      }
    }
    // Names are compared exactly, so "Data" or "CFP" are not found and end here as misuse.
    return Misuse("log start: unknown log '" + a[0] + "' (data, cfp, console or status)");
  });
  start->add_flag("--keep", *keep, "keep the previous log as its name + \".x\"");
}

}  // namespace zun

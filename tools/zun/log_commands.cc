// zun log start NAME [--keep]: starts one of the framework's logs in the console's folder.
#include <cstdio>
#include <string>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/status/status.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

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

std::string LogNames() {
  std::string names;
  for (const LogStarter& log : kLogs) names += std::string(names.empty() ? "" : "|") + log.name;
  return names;
}

}  // namespace

int RunLog(const Words& args) {
  const std::string usage = "usage: zun log start " + LogNames() + " [--keep]";
  if (!args.empty() && args[0] == "--help") {
    std::printf("%s\n", usage.c_str());
    std::printf(
        "Starts a log in the console's program folder; --keep keeps the previous log as\n"
        "its name + \".x\", otherwise the previous log is deleted. Logs:\n");
    for (const LogStarter& log : kLogs) std::printf("  %-8s %s\n", log.name, log.file);
    return 0;
  }
  if (args.size() < 2 || args[0] != "start") return Misuse(usage);
  bool keep = args.size() == 3 && args[2] == "--keep";
  if (args.size() > 3 || (args.size() == 3 && !keep)) return Misuse(usage);
  for (const LogStarter& log : kLogs) {
    if (args[1] == log.name) {
      log.start(keep);
      return 0;
    }
  }
  return Misuse("unknown log '" + args[1] + "'; " + usage);
}

}  // namespace zun

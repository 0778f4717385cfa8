// Every command group of the console, in the order `zun --help` lists them.
#include "tools/zun/commands.h"

namespace zun {

const std::vector<CommandGroup>& CommandGroups() {
  static const std::vector<CommandGroup> groups = {
      {"db", RunDb, "databank operations: query, set, serial lists, lines (zun db --help)"},
      {"log", RunLog, "start a usage log: zun log start data|cfp|status [--keep]"},
      {"queue", RunQueue, "interface files: write, read and delete-top (zun queue --help)"},
      {"source", RunSource, "the source header: add and parse (zun source --help)"},
      {"status", RunStatus, "the status registry: register, info, running, run... (--help)"},
  };
  return groups;
}

}  // namespace zun

// Every command group of the console, in the order `zun --help` lists them.
#include "tools/zun/commands.h"

namespace zun {

// Returns one vector built on the first call, a function-local static initialised once even across
// threads. Every later call shares it, so the groups and their order stay fixed for the whole
// process.
const std::vector<CommandGroup>& CommandGroups() {
  // Each entry holds a group's name, the function that runs it and the one line of help shown for
  // it.
  static const std::vector<CommandGroup> groups = {
      {"db", RunDb, "databank operations: query, set, serial lists, lines (zun db --help)"},
      {"log", RunLog, "start a usage log: zun log start data|cfp|console|status [--keep]"},
      {"queue", RunQueue, "interface files: write, read and delete-top (zun queue --help)"},
      {"source", RunSource, "the source header: add and parse (zun source --help)"},
      {"status", RunStatus, "the status registry: register, info, running, run... (--help)"},
      {"send", RunSend, "send a message: zun send [--from ID] [--to ID] TEXT (1: no router queue)"},
      {"receive", RunReceive, "take the next message of a program: zun receive APP [TYPE]"},
      {"reply", RunReply, "answer the message received before, in a script: zun reply TEXT"},
      {"shell", RunShell, "send a control command to Shell: zun shell APP COMMAND [PARAMETER]"},
      {"inbox", RunInbox, "messages to \"User\" with their source: zun inbox [--follow]"},
      {"router", RunRouter, "play between computers: zun router join HOST[:PORT] ...|leave|status"},
  };
  return groups;
}

}  // namespace zun

// The console's command groups. Each takes the words after its group name and returns the exit
// status: 0 done, 2 misuse (after a one-line error on stderr, with nothing written).
#pragma once
#include <string>
#include <vector>

namespace zun {

using Words = std::vector<std::string>;

struct CommandGroup {
  const char* name;  // "db", "queue", "send", ...
  int (*run)(const Words& args);
  const char* help;  // shown by `zun --help`
};

// Every group of the console; command_table.cc lists them.
const std::vector<CommandGroup>& CommandGroups();

// Prints a one-line error to stderr and returns 2.
int Misuse(const std::string& message);
// A DATABANK or PATH argument that is a host path ("/", "./", "../") becomes its Windows name.
std::string ArgumentName(const std::string& argument);

int RunDb(const Words& args);      // db_commands.cc
int RunLog(const Words& args);     // log_commands.cc
int RunQueue(const Words& args);   // queue_commands.cc
int RunSource(const Words& args);  // queue_commands.cc
int RunStatus(const Words& args);  // status_commands.cc
int RunSend(const Words& args);    // message_commands.cc
int RunReceive(const Words& args);
int RunReply(const Words& args);
int RunShell(const Words& args);
int RunInbox(const Words& args);
int RunRouter(const Words& args);  // router_commands.cc

}  // namespace zun

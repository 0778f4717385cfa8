// The console's commands. Each group adds its commands to the console's parser (CLI11); a command
// that runs sets the exit status: 0 done, 1 not done or not found, 2 misuse, the reason on
// standard error. Texts cross the console's edges in the user's encoding: words typed are
// converted to Windows-1252 before any command sees them, texts printed back from it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/result.h"

namespace CLI {
class App;
}

namespace zun {

using Words = std::vector<std::string>;

constexpr int kDone = 0;
constexpr int kNotDone = 1;
constexpr int kMisuse = 2;

// Runs one command line (the words after "zun") in this process and returns its exit status.
// -h/--help and --version print to standard output and do nothing else.
int RunCommand(const Words& words);
// The console's parser with every group and command, as `zun --help` shows them; the command that
// runs sets *status. The completion generator walks the same tree.
std::unique_ptr<CLI::App> MakeParser(int* status);
// Runs one line of a script or of the interactive shell: words split as a POSIX shell splits
// them, an optional leading "zun", "#" comments.
int RunLine(std::string_view line);
// The interactive shell on a terminal: prompt, line editing and history; returns the status of
// the last command (interactive.cc).
int RunInteractive();
// The text of `zun --version`.
std::string VersionText();

// Whether texts are converted between the user's encoding (UTF-8) and Windows-1252: true when
// the locale's character set is UTF-8 and --raw was not given.
void SetConverting(bool converting);
bool Converting();
// A word typed by the user, in Windows-1252; false, with the reason on standard error, when it
// holds a character that Windows-1252 cannot hold.
bool FromUser(const std::string& word, std::string* converted);
// A text of the system for the user's terminal.
std::string ForUser(std::string_view text);
// Prints a text and a newline.
void PrintLine(std::string_view text);
// Prints a message or entry text: CR LF becomes a newline, and it ends with one.
void PrintText(std::string_view text);

// Prints "zun: " and the message on standard error and returns 2 (misuse) or 1 (not done).
int Misuse(const std::string& message);
int NotDone(const std::string& message);
// The status of an operation's checked form: 0 when it did what was asked, else 1 with its one
// wording on standard error ("zun: cannot write C:\Vorrik\tavo.psn: Permission denied").
int Reported(const platform::Result& result);
// A DATABANK or PATH argument that is a host path ("/", "./", "../") becomes its Windows name;
// "" when it has none (a host name that Windows-1252 cannot write).
std::string ArgumentName(const std::string& argument);

// Adds the command `name` to a group: its positional arguments are named by `usage`
// ("DATABANK KEY [VALUE]"; a name in brackets is optional and left off when not given, a last
// name with "..." takes the remaining words), and when it is chosen `run` gets them and its
// result becomes *status. Returns the command.
CLI::App* AddCommand(CLI::App* group, const std::string& name, const std::string& usage,
                     const std::string& help, int* status,
                     const std::function<int(const Words&)>& run);

// The command groups, in the order `zun --help` lists them; `status` receives the exit status.
void AddDbCommands(CLI::App* zun, int* status);       // db_commands.cc
void AddLogCommands(CLI::App* zun, int* status);      // log_commands.cc
void AddQueueCommands(CLI::App* zun, int* status);    // queue_commands.cc (queue, source)
void AddStatusCommands(CLI::App* zun, int* status);   // status_commands.cc
void AddMessageCommands(CLI::App* zun, int* status);  // message_commands.cc (send ... inbox)
void AddRouterCommands(CLI::App* zun, int* status);   // router_commands.cc (join, leave)
void AddRootCommand(CLI::App* zun, int* status);      // root_command.cc

}  // namespace zun

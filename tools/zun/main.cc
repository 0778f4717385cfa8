// zun, the console: framework operations from the shell, one command per run, or a script of
// commands read from standard input and run in one process.
#include <cstdio>
#include <iostream>
#include <string>

#include "framework/platform/signals.h"
#include "tools/zun/commands.h"
#include "tools/zun/shell_words.h"

namespace {

void PrintHelp() {
  std::printf(
      "usage: zun GROUP COMMAND ARGUMENTS...   run one command\n"
      "       zun [-]                          run commands read from standard input\n"
      "       zun GROUP --help                 explain a group's commands\n"
      "\n"
      "With no arguments, or with -, zun reads commands from standard input, one a line, and\n"
      "runs them all in one process, so that caches, file numbers and logs behave as within one\n"
      "program run. Words are split and quoted as a POSIX shell splits them ('...', \"...\",\n"
      "backslash escapes, $'...' with C escapes such as $'\\r\\n'); a line may begin with\n"
      "\"zun\"; # starts a comment. Each command's output is flushed when it ends, so that\n"
      "another program can drive zun through pipes. A line that misuses a command prints its\n"
      "error and the script goes on; zun then ends with status 2.\n"
      "\n"
      "Exit status: 0 done, 2 unknown command or missing argument (one line on standard error,\n"
      "nothing written).\n"
      "\n"
      "Groups:\n");
  for (const zun::CommandGroup& group : zun::CommandGroups())
    std::printf("  %-8s %s\n", group.name, group.help);
}

int RunWords(const zun::Words& words) {
  if (words[0] == "--help" || words[0] == "-h") {
    PrintHelp();
    return 0;
  }
  for (const zun::CommandGroup& group : zun::CommandGroups())
    if (words[0] == group.name) return group.run(zun::Words(words.begin() + 1, words.end()));
  return zun::Misuse("unknown command '" + words[0] + "' (zun --help lists them)");
}

int RunScript() {
  int status = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    zun::Words words;
    std::string error;
    if (!zun::SplitShellWords(line, &words, &error)) {
      status = zun::Misuse(error + ": " + line);
      continue;
    }
    if (!words.empty() && words[0] == "zun") words.erase(words.begin());
    if (words.empty()) continue;
    int result =
        words[0] == "-" ? zun::Misuse("'-' is no command inside a script") : RunWords(words);
    if (result != 0) status = result;
    std::fflush(stdout);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreWriteFailureSignals();
  zun::Words words(argv + 1, argv + argc);
  if (words.empty() || (words.size() == 1 && words[0] == "-")) return RunScript();
  int status = RunWords(words);
  std::fflush(stdout);
  return status;
}

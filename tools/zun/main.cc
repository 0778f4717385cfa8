// zun, the console: framework operations from the shell, one command per run, a script of
// commands read from standard input and run in one process, or an interactive shell.
#include <algorithm>
#include <iostream>
#include <string>

#include "framework/platform/signals.h"
#include "framework/platform/terminal.h"
#include "tools/zun/commands.h"

namespace {

int RunScript() {
  int status = zun::kDone;
  std::string line;
  while (std::getline(std::cin, line)) status = std::max(status, zun::RunLine(line));
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreWriteFailureSignals();
  zun::Words words(argv + 1, argv + argc);
  zun::SetConverting(platform::UserLocaleIsUtf8());
  // "--raw" alone or with "-" applies to every command of the script.
  zun::Words rest = words;
  std::erase(rest, std::string("--raw"));
  // The version alone needs no table of commands.
  if (words.size() == 1 && words[0] == "--version") {
    std::cout << zun::VersionText() << '\n';
    return zun::kDone;
  }
  if (rest.empty() || (rest.size() == 1 && rest[0] == "-")) {
    if (rest.size() < words.size()) zun::SetConverting(false);
    if (words.empty() && platform::InputIsTerminal()) return zun::RunInteractive();
    return RunScript();
  }
  return zun::RunCommand(words);
}

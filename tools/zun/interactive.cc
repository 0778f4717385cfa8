// The interactive shell: libedit reads each line with editing and history, and the line runs as a
// line of a script does.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <editline/readline.h>

#include "tools/zun/commands.h"

namespace zun {

int RunInteractive() {
  std::printf("%s: type a command as after \"zun\" (--help lists them); Ctrl-D ends.\n",
              VersionText().c_str());
  std::fflush(stdout);
  int status = kDone;
  for (;;) {
    char* read = readline("zun> ");
    if (read == nullptr) break;  // Ctrl-D, or the terminal is gone
    std::string line = read;
    std::free(read);
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    add_history(line.c_str());
    if (line == "exit" || line == "quit") break;
    status = RunLine(line);
  }
  std::printf("\n");
  return status;
}

}  // namespace zun

// zun root: prints the host folder that holds the drive folders, so that scripts find the game's
// files where the programs find them instead of working the rule out again.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/platform/paths.h"
#include "tools/zun/commands.h"

namespace zun {

void AddRootCommand(CLI::App* zun, int* status) {
  AddCommand(zun, "root", "",
             "prints the host folder of the drives: $ZUN_ROOT, else $XDG_DATA_HOME/zun, else "
             "~/.local/share/zun (C: is its folder c)",
             status, [](const Words&) {
               const std::string root = platform::ZunRoot();
               if (root.empty()) return NotDone("root: no home folder to put the root in");
               // The host path is the host's bytes, never converted.
               std::printf("%s\n", root.c_str());
               return kDone;
             });
}

}  // namespace zun

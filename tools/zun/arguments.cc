// Shared by the command groups: the misuse error and the names of databank arguments.
#include <cstdio>
#include <string>

#include "framework/platform/paths.h"
#include "tools/zun/commands.h"

namespace zun {

int Misuse(const std::string& message) {
  std::fprintf(stderr, "zun: %s\n", message.c_str());
  return 2;
}

std::string ArgumentName(const std::string& argument) {
  // Host paths become Windows names; every other name resolves as the system resolves it.
  if (argument.starts_with("/") || argument.starts_with("./") || argument.starts_with("../"))
    return platform::WindowsName(argument);
  return argument;
}

}  // namespace zun

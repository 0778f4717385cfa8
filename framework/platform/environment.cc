/*
 * Reads environment variables and the host's name; a variable's value that begins with "/" goes
 * through WindowsName, and any other value comes back unchanged.
 */
#include "framework/platform/environment.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "framework/platform/paths.h"

namespace platform {

std::string GetEnvironment(std::string_view name) {
  // An empty name, or one holding NUL or "=", returns "" without calling getenv.
  if (name.empty() || name.find('\0') != std::string_view::npos ||
      name.find('=') != std::string_view::npos)
    return "";
  const char* value = getenv(std::string(name).c_str());
  if (value == nullptr) return "";
  if (value[0] == '/') return WindowsName(value);
  return value;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so the text stays terminated
  // even if gethostname cuts the name short.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace platform

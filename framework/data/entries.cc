// Single entries beside Query and Set: FindEntry looks from a piece of a value to its key, and
// RemoveEntry deletes every line of a key.
#include <string>

#include "framework/data/data.h"
#include "framework/data/data_internal.h"
#include "framework/platform/files.h"

namespace Data {

std::string FindEntry(const std::string& name, const std::string& text) {
  std::string result;
  const std::string path = internal::ResolvePath(name);
  int file = 0;
  if (platform::FileExists(path)) file = platform::OpenFile(path, platform::OpenMode::kInput);
  if (file != 0) {
    std::string_view wanted = internal::TrimView(text);
    std::string line;
    while (platform::ReadLine(file, &line)) {
      size_t eq = line.find('=');
      std::string_view value_part =
          eq == std::string::npos ? std::string_view(line) : std::string_view(line).substr(eq + 1);
      // Every match overwrites the result, so the last matching entry in the file answers.
      if (eq != std::string::npos && internal::ContainsNoCase(value_part, wanted))
        result = internal::TrimView(std::string_view(line).substr(0, eq));
    }
    platform::CloseFile(file);
  }
  internal::Log("Database " + name + " serial " + std::to_string(file) + " FindEntry [" + text +
                "] ==>> [" + result + "]");
  return result;
}

void RemoveEntry(const std::string& name, const std::string& key) {
  internal::Log("Database " + name + " serial 0 RemoveEntry [" + key + "]");
  Set(name, key, "");
}

}  // namespace Data

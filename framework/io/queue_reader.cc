// Removing the top entry of a queue and knowing whether it is gone.
#include "framework/file/file.h"
#include "framework/io/io.h"

namespace IO {

bool RemoveTopEntry(const std::string& path) {
  return RemoveTopEntryChecked(path).ok();
}

platform::Result RemoveTopEntryChecked(const std::string& path) {
  return File::RemoveTopEntryChecked(path);
}

}  // namespace IO

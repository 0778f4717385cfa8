// Whole databanks: EnsureDatabank creates a databank with its two housekeeping entries or repairs
// them; DeleteDatabank removes the file, or only marks it deleted when the databank asks so.
#include <string>

#include "framework/data/data.h"
#include "framework/data/data_internal.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"

namespace Data {

void EnsureDatabank(const std::string& name) {
  const std::string path = internal::ResolvePath(name);
  if (path.empty() || path.back() == '\\') return;
  if (!platform::FileExists(path)) {
    // A new databank: written straight to the file, with no swap file, cache or log line.
    int file = platform::OpenFile(path, platform::OpenMode::kAppend);
    if (file == 0) return;  // Creation failed: the databank stays missing.
    platform::WriteText(file, "INTERNAL FLAG = EXISTS!\r\nTDS = " + platform::TimeText() + " " +
                                  platform::DateText() + "\r\n");
    platform::CloseFile(file);
    return;
  }
  if (Query(name, "TDS").empty()) {
    // The stamp of a repaired databank is its last change before this call.
    std::string changed = platform::FileDateTime(path);
    Set(name, "TDS", changed);
  }
  if (Query(name, "INTERNAL FLAG") != "EXISTS!") Set(name, "INTERNAL FLAG", "EXISTS!");
}

void DeleteDatabank(const std::string& name) {
  const std::string path = internal::ResolvePath(name);
  if (!platform::FileExists(path)) return;
  if (platform::UpperCase(internal::TrimView(Query(name, "Unreal delete"))) == "YES") {
    Set(name, "INTERNAL FLAG", "DELETED!");
    return;
  }
  platform::DeleteFile(path);  // Ignore error: a file held open stays as it is
}

}  // namespace Data

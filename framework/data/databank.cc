// Whole databanks: EnsureDatabank creates a databank with its two housekeeping entries or repairs
// them; DeleteDatabank removes the file, or only marks it deleted when the databank asks so.
#include <string>

#include "framework/data/data.h"
#include "framework/data/data_internal.h"
#include "framework/data/databank_format.h"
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
    platform::WriteText(file, std::string(format::kFlagKey) + " = " + format::kFlagLive +
                                  format::kLineEnd + format::kStampKey + " = " +
                                  platform::TimeText() + " " + platform::DateText() +
                                  format::kLineEnd);
    platform::CloseFile(file);
    return;
  }
  if (Query(name, format::kStampKey).empty()) {
    // The stamp of a repaired databank is its last change before this call.
    std::string changed = platform::FileDateTime(path);
    Set(name, format::kStampKey, changed);
  }
  if (Query(name, format::kFlagKey) != format::kFlagLive)
    Set(name, format::kFlagKey, format::kFlagLive);
}

void DeleteDatabank(const std::string& name) {
  const std::string path = internal::ResolvePath(name);
  if (!platform::FileExists(path)) return;
  if (platform::UpperCase(internal::TrimView(Query(name, format::kUnrealDeleteKey))) == "YES") {
    Set(name, format::kFlagKey, format::kFlagDeleted);
    return;
  }
  platform::DeleteFile(path);  // Ignore error: a file held open stays as it is
}

}  // namespace Data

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
    // A new databank: written straight to the file, with no swap file, cache or log line. Time
    // and date come from one reading of the clock, so that they agree across midnight.
    platform::ClockReading now = platform::ReadClock();
    internal::AppendLines(path,
                          std::string(format::kFlagKey) + " = " + format::kFlagLive +
                              format::kLineEnd + format::kStampKey + " = " + now.time + " " +
                              now.date + format::kLineEnd,
                          false);  // Ignore error: the databank stays missing
    return;
  }
  if (Query(name, format::kStampKey).empty()) {
    // The stamp of a repaired databank is its last change before this call.
    std::string changed = platform::FileDateTime(path);
    Set(name, format::kStampKey, changed);
  }
  // The flag must read exactly "EXISTS!": a flag that differs in letter case alone is written
  // too, which Set by itself would leave as it is.
  if (Query(name, format::kFlagKey) != format::kFlagLive)
    internal::SetEntry(name, format::kFlagKey, format::kFlagLive, true);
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

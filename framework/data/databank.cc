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
  // The test for the file, the repair and its reads see one databank.
  internal::WriterHold hold(name, path);
  // The stamp and the flag are two writes: should the second fail, the first is undone.
  internal::Snapshot before = internal::TakeSnapshot(path);
  if (!before.taken) return;
  if (!before.present) {
    // A new databank: written at once, with no swap file, cache or log line. Time and date come
    // from one reading of the clock, so that they agree across midnight.
    platform::ClockReading now = platform::ReadClock();
    internal::CreateDatabankFile(path, std::string(format::kFlagKey) + " = " + format::kFlagLive +
                                           format::kLineEnd + format::kStampKey + " = " + now.time +
                                           " " + now.date + format::kLineEnd);
    return;  // Ignore error: the databank stays missing
  }
  bool done = true;
  if (Query(name, format::kStampKey).empty()) {
    // The stamp of a repaired databank is its last change before this call.
    std::string changed = platform::FileDateTime(path);
    done = internal::SetEntry(name, format::kStampKey, changed, false);
  }
  // The flag must read exactly "EXISTS!": a flag that differs in letter case alone is written
  // too, which Set by itself would leave as it is.
  if (done && Query(name, format::kFlagKey) != format::kFlagLive)
    done = internal::SetEntry(name, format::kFlagKey, format::kFlagLive, true);
  if (!done) internal::PutBack(name, path, before);
}

void DeleteDatabank(const std::string& name) {
  const std::string path = internal::ResolvePath(name);
  internal::WriterHold hold(name, path);
  if (!platform::FileExists(path)) return;
  if (platform::UpperCase(internal::TrimView(Query(name, format::kUnrealDeleteKey))) == "YES") {
    Set(name, format::kFlagKey, format::kFlagDeleted);
    return;
  }
  platform::DeleteFile(path);  // Ignore error: a file held open stays as it is
  internal::IndexForget(path);
}

}  // namespace Data

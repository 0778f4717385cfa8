// Whole databanks: EnsureDatabank creates a databank with its two housekeeping entries or repairs
// them; DeleteDatabank removes the file, or only marks it deleted when the databank asks so.
#include <errno.h>

#include <string>

#include "framework/data/data.h"
#include "framework/data/databank_format.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/data/write_internal.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"

namespace Data {

void EnsureDatabank(const std::string& name) {
  // Ignore error: a databank that fails stays as it was
  (void)EnsureDatabankChecked(name);
}

platform::Result EnsureDatabankChecked(const std::string& name) {
  const std::string path = internal::ResolvePath(name);
  if (path.empty()) return platform::Failed(platform::Step::kWrite, EINVAL, name);
  if (path.back() == '\\') return platform::Failed(platform::Step::kWrite, EISDIR, path);
  // The test for the file, the repair and its reads see one databank.
  internal::WriterHold hold(name, path);
  if (!hold.Held()) return hold.Failure();
  // The stamp and the flag are two writes: should the second fail, the first is undone.
  internal::Snapshot before = internal::TakeSnapshot(path);
  if (!before.taken) return before.failure;
  if (!before.present) {
    // A new databank: written at once, with no swap file, cache or log line. Time and date come
    // from one reading of the clock, so that they agree across midnight.
    platform::ClockReading now = platform::ReadClock();
    return internal::CreateDatabankFile(
        path, std::string(format::kFlagKey) + " = " + format::kFlagLive + format::kLineEnd +
                  format::kStampKey + " = " + now.time + " " + now.date + format::kLineEnd);
  }
  platform::Result done = platform::Succeeded();
  if (Query(name, format::kStampKey).empty()) {
    // The stamp of a repaired databank is its last change before this call.
    std::string changed = platform::FileDateTime(path);
    done = internal::SetEntry(name, format::kStampKey, changed, false);
  }
  // The flag must read exactly "EXISTS!": a flag that differs in letter case alone is written
  // too, which Set by itself would leave as it is.
  if (done.ok() && Query(name, format::kFlagKey) != format::kFlagLive)
    done = internal::SetEntry(name, format::kFlagKey, format::kFlagLive, true);
  if (!done.ok()) internal::PutBack(name, path, before);
  return done;
}

void DeleteDatabank(const std::string& name) {
  (void)DeleteDatabankChecked(name);  // Ignore error: a file held open stays as it is
}

platform::Result DeleteDatabankChecked(const std::string& name) {
  const std::string path = internal::ResolvePath(name);
  if (path.empty()) return platform::Failed(platform::Step::kDelete, EINVAL, name);
  internal::WriterHold hold(name, path);
  if (!hold.Held()) return hold.Failure();
  if (!platform::FileExists(path)) return platform::Succeeded();
  if (platform::UpperCase(internal::TrimView(Query(name, format::kUnrealDeleteKey))) == "YES")
    return internal::SetEntry(name, format::kFlagKey, format::kFlagDeleted, false);
  platform::Result deleted = platform::Succeeded();
  if (!platform::DeleteFile(path)) deleted = platform::FailedNow(platform::Step::kDelete, path);
  internal::IndexForget(path);
  return deleted;
}

}  // namespace Data

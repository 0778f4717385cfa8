// The writer hold of a databank: the platform's writer lock of its file; and the failures of the
// store, each told on the databank's path.
#include <errno.h>

#include "framework/data/cache_internal.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/data/write_internal.h"
#include "framework/platform/files.h"
#include "framework/platform/writer_lock.h"

namespace Data::internal {

// A lock that cannot be taken is no hold: the operation writes nothing and fails, as a write
// that failed would, rather than write beside another writer.
WriterHold::WriterHold(const std::string& databank, const std::string& path)
    : path_(path), key_(WriterKeyOf(path)), taken_(platform::TakeWriterLock(key_)) {
  if (!taken_.ok()) return;
  NoteHold(path_, key_, true);
  if (!Present(path, Stamp(path))) RecoverFromSwap(databank, path);
}

WriterHold::~WriterHold() {
  if (!taken_.ok()) return;
  NoteHold(path_, key_, false);
  platform::ReleaseWriterLock(key_);
}

bool WriterHold::Held() const {
  // The error of the failed take is what the caller's caller finds in errno.
  if (!taken_.ok()) errno = taken_.error;
  return taken_.ok();
}

platform::Result WriterHold::Failure() const {
  // Told on the databank's path: the lock file is the store's own affair.
  return platform::Restated(taken_, platform::Step::kLock, path_);
}

platform::Result WriteFailed(const platform::Result& step, const std::string& path) {
  return platform::Restated(step, platform::Step::kWrite, path);
}

platform::Result WriteFailedNow(const std::string& path) {
  return platform::FailedNow(platform::Step::kWrite, path);
}

platform::Result ReadFailedNow(const std::string& path) {
  return platform::FailedNow(platform::Step::kRead, path);
}

}  // namespace Data::internal

// The writer hold of a databank: the platform's writer lock of its file.
#include "framework/data/data_internal.h"
#include "framework/platform/files.h"
#include "framework/platform/writer_lock.h"

namespace Data::internal {

// A lock that cannot be taken (no lock file) leaves the write unguarded rather than lost.
WriterHold::WriterHold(const std::string& databank, const std::string& path)
    : key_(platform::TakeWriterLock(path)) {
  if (!platform::FileExists(path)) RecoverFromSwap(databank, path);
}

WriterHold::~WriterHold() {
  platform::ReleaseWriterLock(key_);
}

}  // namespace Data::internal

// The writer hold of a databank: the platform's writer lock of its file.
#include "framework/data/data_internal.h"
#include "framework/platform/files.h"
#include "framework/platform/writer_lock.h"

namespace Data::internal {

// A lock that cannot be taken (no lock file) leaves the write unguarded rather than lost.
WriterHold::WriterHold(const std::string& databank, const std::string& path)
    : path_(path), key_(platform::TakeWriterLockByKey(WriterKeyOf(path))) {
  NoteHold(path_, key_, true);
  if (!Present(path, Stamp(path))) RecoverFromSwap(databank, path);
}

WriterHold::~WriterHold() {
  NoteHold(path_, key_, false);
  platform::ReleaseWriterLock(key_);
}

}  // namespace Data::internal

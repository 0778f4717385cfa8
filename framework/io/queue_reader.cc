// Removing the top entry of a queue and knowing whether it is gone.
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/platform/files.h"

namespace IO {

bool RemoveTopEntry(const std::string& path) {
  const std::string resolved = File::ResolveInterfacePath(path);
  const platform::FileStamp before = platform::GetFileStamp(resolved);
  if (before.length <= 0) return false;
  File::DeleteTopEntry(path);
  // A removal moves the queue file away and puts a new file at the path; the same inode means
  // that the file never left, or came back whole, and nothing was removed.
  const platform::FileStamp after = platform::GetFileStamp(resolved);
  return !after.present() || after.inode != before.inode;
}

}  // namespace IO

#include "framework/platform/host_stamp.h"

#include <sys/stat.h>

#include "framework/platform/syscalls.h"

namespace platform {

FileStamp GetHostFileStamp(const std::string& host_path) {
  FileStamp stamp;
  struct stat st;
  if (sys::Stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.length = static_cast<int64_t>(st.st_size);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  return stamp;
}

}  // namespace platform

/*
 * Opens a named file for positional reads and writes that stay open across calls. The file is kept
 * only when its fstat matches the inode and length the caller expects. Writes and truncation then
 * go through that descriptor, taking no lock.
 */
#include "framework/platform/kept_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "framework/platform/paths.h"
#include "framework/platform/syscalls.h"

namespace platform {

Descriptor OpenKeptFile(std::string_view name, const FileStamp& expected) {
  std::string host = HostPath(name);
  if (host.empty()) return Descriptor();
  // O_NOFOLLOW refuses a symbolic link at the name.
  Descriptor file(sys::Open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!file.IsOpen()) return file;
  struct stat st;
  if (sys::Fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 ||
      static_cast<uint64_t>(st.st_ino) != expected.inode ||
      static_cast<int64_t>(st.st_size) != expected.length)
    return Descriptor();
  return file;
}

bool WriteKept(const Descriptor& kept, int64_t position, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = sys::Pwrite(kept.get(), bytes.data(), bytes.size(), static_cast<off_t>(position));
    if (put < 0 && errno == EINTR) continue;
    // A write that puts nothing is a failure, so the loop cannot spin.
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
    // Ten bytes at 100 with 4 written: the next pwrite puts 6 bytes at 104.
    position += put;
  }
  return true;
}

bool TruncateKept(const Descriptor& kept, int64_t length) {
  return sys::Ftruncate(kept.get(), static_cast<off_t>(length)) == 0;
}

}  // namespace platform

#include "framework/platform/host_stamp.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <string_view>

#include "framework/platform/descriptor.h"
#include "framework/platform/locked_open.h"
#include "framework/platform/syscalls.h"

namespace platform {

FileStamp StampOfStat(const struct stat& st) {
  FileStamp stamp;
  stamp.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.length = static_cast<int64_t>(st.st_size);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  return stamp;
}

FileStamp GetHostFileStamp(const std::string& host_path) {
  struct stat st;
  if (sys::Stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FileStamp();
  return StampOfStat(st);
}

HostRead ReadHostFile(const std::string& host_path, std::string* bytes, FileStamp* stamp,
                      const EnoughTest& enough) {
  *stamp = FileStamp();
  // Opened under the shared lock of every open of the platform, without the check that the file
  // is still at its path once the lock is held: one moved away meanwhile was there when opened,
  // and a reader answers what it held then.
  // Without waiting for a writer, should a pipe stand there.
  // The file was only read: a failure of its close is ignored.
  const Descriptor file(sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0));
  if (!file.IsOpen())
    return errno == ENOENT || errno == ENOTDIR ? HostRead::kAbsent : HostRead::kFailed;
  const int fd = file.get();
  struct stat st;
  if (sys::Fstat(fd, &st) != 0) return HostRead::kFailed;
  if (!S_ISREG(st.st_mode)) return HostRead::kAbsent;  // a folder, a pipe or a device is no file
  int locked;
  do {
    locked = sys::Flock(fd, LOCK_SH);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return HostRead::kFailed;
  *stamp = StampOfStat(st);
  // One read of the whole file, one byte more than its length: a read of a regular file that
  // comes back short has met the end. A file that grew since the fstat is read on to its end.
  // With a test of enough, a longer file's first part is read alone first.
  size_t have = 0;
  size_t want = static_cast<size_t>(st.st_size) + 1;
  bool first_part = enough && want > kFirstPart;
  if (first_part) want = kFirstPart;
  bool ok = true;
  for (;;) {
    // Only what the earlier content does not cover is cleared by the resize.
    bytes->resize(have + want);
    ssize_t got = sys::Read(fd, bytes->data() + have, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = false;
      break;
    }
    have += static_cast<size_t>(got);
    if (static_cast<size_t>(got) < want) break;
    if (first_part) {
      first_part = false;
      if (enough(std::string_view(bytes->data(), have))) break;
      want = static_cast<size_t>(st.st_size) + 1 - have;
      continue;
    }
    want = 65536;
  }
  bytes->resize(have);
  return ok ? HostRead::kDone : HostRead::kFailed;
}

Result ReplaceHostFile(const std::string& host_path, std::string_view content) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos || slash + 1 == host_path.size())
    return Failed(Step::kReplace, EINVAL, host_path);
  struct stat old_file;
  if (sys::Stat(host_path.c_str(), &old_file) != 0) return FailedNow(Step::kReplace, host_path);
  if (S_ISDIR(old_file.st_mode)) return Failed(Step::kReplace, EISDIR, host_path);
  if (!S_ISREG(old_file.st_mode)) return Failed(Step::kReplace, EINVAL, host_path);
  if ((old_file.st_mode & S_IWUSR) == 0) return Failed(Step::kReplace, EACCES, host_path);
  const std::string fresh =
      host_path.substr(0, slash + 1) + "." + host_path.substr(slash + 1) + ".new";
  // One left by a writer that was killed, or a link or file planted there, is removed: the file
  // is made anew by this open, never one that another made or a link points to.
  sys::Unlink(fresh.c_str());  // Ignore error: the exclusive open then fails
  Descriptor file(sys::Open(
      fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!file.IsOpen()) return FailedNow(Step::kWrite, host_path);
  const int fd = file.get();
  // The new content is on the disk before it takes the old one's place.
  Result result = Succeeded();
  if (sys::Fchmod(fd, old_file.st_mode & 07777) != 0 ||
      !internal::WriteAll(fd, content.data(), content.size()) || !internal::SyncFile(fd))
    result = FailedNow(Step::kWrite, host_path);
  if (!file.Close() && result.ok()) result = FailedNow(Step::kWrite, host_path);
  if (result.ok() && sys::Rename(fresh.c_str(), host_path.c_str(), 0) != 0)
    result = FailedNow(Step::kReplace, host_path);
  if (!result.ok()) {
    sys::Unlink(fresh.c_str());  // Ignore error: the next rewrite removes it
    return result;
  }
  internal::SyncFolderOf(host_path);  // Ignore error: the replace is made, its durability in doubt
  return Succeeded();
}

}  // namespace platform

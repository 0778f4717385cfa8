#include "framework/platform/locked_open.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

#include "framework/platform/clock.h"
#include "framework/platform/syscalls.h"

namespace platform::internal {

namespace {

// A file renamed away over and over again could keep a waiting opener busy; give up after this
// many tries, as a sharing violation would.
constexpr int kOpenAttempts = 100;
// A holder of a lock with a time limit holds it only for a moment (one append): the wait gives
// way to it a few times, then looks again this often.
constexpr int kLockYields = 200;
constexpr int kLockPollMicroseconds = 50;

int LockWaiting(int fd, int operation) {
  int result;
  do {
    result = sys::Flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

bool LockWithin(int fd, bool exclusive, int timeout_milliseconds) {
  const int operation = exclusive ? LOCK_EX : LOCK_SH;
  if (timeout_milliseconds < 0) return LockWaiting(fd, operation) == 0;
  const int64_t deadline = MonotonicNanoseconds() + int64_t{timeout_milliseconds} * 1000000;
  for (int tries = 0;; ++tries) {
    if (sys::Flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (MonotonicNanoseconds() > deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    if (tries < kLockYields) {
      sched_yield();
    } else {
      usleep(kLockPollMicroseconds);
    }
  }
}

bool StillAtPath(int fd, const std::string& host_path) {
  struct stat held;
  return sys::Fstat(fd, &held) == 0 && StillAtPath(held, host_path);
}

bool StillAtPath(const struct stat& held, const std::string& host_path, struct stat* named) {
  struct stat now;
  if (named == nullptr) named = &now;
  if (sys::Stat(host_path.c_str(), named) != 0) return false;
  return held.st_ino == named->st_ino && held.st_dev == named->st_dev;
}

namespace {

// No descriptor, with errno set to why: the refused one is closed without changing errno.
Descriptor Refused(Descriptor* file, int error) {
  file->Close();  // Ignore error: the file is refused
  errno = error;
  return Descriptor();
}

}  // namespace

Descriptor OpenLocked(const std::string& host_path, const LockedOpen& how, struct stat* locked) {
  if (host_path.empty()) {
    errno = ENOENT;
    return Descriptor();
  }
  const bool truncate = (how.flags & O_TRUNC) != 0;
  // A pipe or a device at the name is refused, not waited on: the open does not block.
  const int flags = (how.flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // Files the framework makes are the user's alone, whatever the umask.
    Descriptor file(sys::Open(host_path.c_str(), flags, 0600));
    if (!file.IsOpen()) return file;
    const int fd = file.get();
    struct stat st;
    const bool looked = sys::Fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode))
      return Refused(&file, !looked ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // A read-only file is not written, not even by root, as its attribute says on Windows.
    if ((flags & (O_WRONLY | O_RDWR)) != 0 && (st.st_mode & S_IWUSR) == 0)
      return Refused(&file, EACCES);
    if (!LockWithin(fd, how.exclusive, how.timeout_milliseconds)) return Refused(&file, errno);
    // The lock does not change which file the descriptor holds: the fstat above still tells it.
    // One moved away or deleted while we waited is let go: the path's file now is opened.
    struct stat named;
    if (!StillAtPath(st, host_path, &named)) continue;
    if (truncate && sys::Ftruncate(fd, 0) != 0) return Refused(&file, errno);
    if (locked != nullptr) {
      *locked = named;
      if (truncate) locked->st_size = 0;
    }
    return file;
  }
  errno = EBUSY;
  return Descriptor();
}

Descriptor OpenShared(const std::string& host_path, int flags, struct stat* locked) {
  return OpenLocked(host_path, LockedOpen{flags, false, -1}, locked);
}

bool SyncFile(int fd) {
  int result;
  do {
    result = sys::Fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool SyncData(int fd) {
  int result;
  do {
    result = sys::Fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool SyncFolderOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : host_path.substr(0, slash);
  // A failure of the close is ignored: the folder was only synced.
  const Descriptor folder_file(sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder_file.IsOpen() && SyncFile(folder_file.get());
}

bool WriteAll(int fd, const char* data, size_t length, size_t* written) {
  if (written != nullptr) *written = 0;
  while (length > 0) {
    ssize_t put = sys::Write(fd, data, length);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = ENOSPC;  // a write that puts nothing and reports nothing has no room left
      return false;
    }
    data += put;
    length -= static_cast<size_t>(put);
    if (written != nullptr) *written += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace platform::internal

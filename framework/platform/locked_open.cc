#include "framework/platform/locked_open.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/platform/syscalls.h"

namespace platform::internal {

namespace {

// A file renamed away over and over again could keep a waiting opener busy; give up after this
// many tries, as a sharing violation would.
constexpr int kOpenAttempts = 100;

int LockShared(int fd) {
  int result;
  do {
    result = sys::Flock(fd, LOCK_SH);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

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

int OpenShared(const std::string& host_path, int flags, struct stat* locked) {
  if (host_path.empty()) return -1;
  bool truncate = (flags & O_TRUNC) != 0;
  flags = (flags & ~O_TRUNC) | O_CLOEXEC;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // Files the framework makes are the user's alone, whatever the umask.
    int fd = sys::Open(host_path.c_str(), flags, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (sys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      sys::Close(fd);
      return -1;
    }
    // A read-only file is not written, not even by root, as its attribute says on Windows.
    if ((flags & (O_WRONLY | O_RDWR)) != 0 && (st.st_mode & S_IWUSR) == 0) {
      sys::Close(fd);
      errno = EACCES;
      return -1;
    }
    if (LockShared(fd) != 0) {
      sys::Close(fd);
      return -1;
    }
    // The lock does not change which file the descriptor holds: the fstat above still tells it.
    struct stat named;
    if (!StillAtPath(st, host_path, &named)) {
      sys::Close(fd);  // moved away or deleted while we waited: open what the path names now
      continue;
    }
    if (truncate && sys::Ftruncate(fd, 0) != 0) {
      sys::Close(fd);
      return -1;
    }
    if (locked != nullptr) {
      *locked = named;
      if (truncate) locked->st_size = 0;
    }
    return fd;
  }
  return -1;
}

bool WriteAll(int fd, const char* data, size_t length, size_t* written) {
  if (written != nullptr) *written = 0;
  while (length > 0) {
    ssize_t put = sys::Write(fd, data, length);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    data += put;
    length -= static_cast<size_t>(put);
    if (written != nullptr) *written += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace platform::internal

#include "framework/platform/locked_open.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::internal {

namespace {

// A file renamed away over and over again could keep a waiting opener busy; give up after this
// many tries, as a sharing violation would.
constexpr int kOpenAttempts = 100;

int LockShared(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_SH);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

bool StillAtPath(int fd, const std::string& host_path) {
  struct stat held, named;
  if (fstat(fd, &held) != 0 || stat(host_path.c_str(), &named) != 0) return false;
  return held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

int OpenShared(const std::string& host_path, int flags) {
  if (host_path.empty()) return -1;
  bool truncate = (flags & O_TRUNC) != 0;
  flags = (flags & ~O_TRUNC) | O_CLOEXEC;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // Files the framework makes are the user's alone, whatever the umask.
    int fd = open(host_path.c_str(), flags, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return -1;
    }
    if (LockShared(fd) != 0) {
      close(fd);
      return -1;
    }
    if (!StillAtPath(fd, host_path)) {
      close(fd);  // moved away or deleted while we waited: open what the path names now
      continue;
    }
    if (truncate && ftruncate(fd, 0) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace platform::internal

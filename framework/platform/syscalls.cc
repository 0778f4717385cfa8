// The table of system calls behind the platform seam, and the failures a test can request.
#include "framework/platform/syscalls.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "framework/platform/fault_injection.h"

namespace platform {
namespace {

// Zero flags go through rename(3). Any other flags go straight to the renameat2 system call, with
// both paths taken relative to the working folder through AT_FDCWD.
int RealRename(const char* from, const char* to, unsigned flags) {
  if (flags == 0) return rename(from, to);
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
}
int RealOpen(const char* path, int flags, mode_t mode) {
  return open(path, flags, mode);
}
int RealFcntlLock(int fd, int command, struct flock* lock) {
  return fcntl(fd, command, lock);
}
int RealMkdir(const char* path, mode_t mode) {
  return mkdir(path, mode);
}
int RealFchmod(int fd, mode_t mode) {
  return fchmod(fd, mode);
}
// posix_fallocate returns its error number instead of setting errno. This converts that into the
// system-call form: 0, or -1 with errno holding the error.
int RealFallocate(int fd, off_t offset, off_t length) {
  const int error = posix_fallocate(fd, offset, length);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

// One entry per kind of call, in the order of sys::Call.
struct Table {
  int (*open)(const char*, int, mode_t) = RealOpen;
  int (*close)(int) = ::close;
  ssize_t (*read)(int, void*, size_t) = ::read;
  ssize_t (*write)(int, const void*, size_t) = ::write;
  ssize_t (*pread)(int, void*, size_t, off_t) = ::pread;
  ssize_t (*pwrite)(int, const void*, size_t, off_t) = ::pwrite;
  int (*fstat)(int, struct stat*) = ::fstat;
  int (*stat)(const char*, struct stat*) = ::stat;
  int (*lstat)(const char*, struct stat*) = ::lstat;
  int (*fstatat)(int, const char*, struct stat*, int) = ::fstatat;
  int (*rename)(const char*, const char*, unsigned) = RealRename;
  int (*link)(const char*, const char*) = ::link;
  int (*unlink)(const char*) = ::unlink;
  int (*flock)(int, int) = ::flock;
  int (*fcntl_lock)(int, int, struct flock*) = RealFcntlLock;
  int (*mkdir)(const char*, mode_t) = RealMkdir;
  DIR* (*opendir)(const char*) = ::opendir;
  DIR* (*fdopendir)(int) = ::fdopendir;
  int (*fsync)(int) = ::fsync;
  int (*fdatasync)(int) = ::fdatasync;
  int (*ftruncate)(int, off_t) = ::ftruncate;
  int (*fchmod)(int, mode_t) = RealFchmod;
  void* (*mmap)(void*, size_t, int, int, int, off_t) = ::mmap;
  int (*kill)(pid_t, int) = ::kill;
  int (*fallocate)(int, off_t, off_t) = RealFallocate;
};

// The one constant table of real calls. Each sys:: wrapper calls through it only after Fail has
// declined to fail the call.
const Table kCalls;

// The failure a test asked for. Atomics: a program's threads may make calls at the same time.
struct Faults {
  // call holds the sys::Call value to fail, or -1 for none. countdown counts calls of that kind
  // down to the failing one. persist makes every call after it fail too. failed records that an
  // injected failure happened.
  std::atomic<int> call{-1};
  std::atomic<int> countdown{0};
  std::atomic<int> error{0};
  std::atomic<bool> persist{false};
  std::atomic<bool> failed{false};
};

// Built on first use, so it is ready whatever order the static objects of other files are
// constructed in.
Faults& TheFaults() {
  static Faults faults;
  return faults;
}

// True when this call must fail; errno is then set.
bool Fail(sys::Call call) {
  Faults& f = TheFaults();
  if (f.call.load(std::memory_order_relaxed) != static_cast<int>(call)) return false;
  // Example: FailNthCall(kWrite, 3, EIO, false) leaves 2 and then 1 after the first two writes.
  // The third write leaves 0 and fails with EIO. The fourth leaves -1 and fails only if persist is
  // set. An n of 0 or less fails nothing unless persist is set, and then it fails every call.
  int left = f.countdown.fetch_sub(1) - 1;
  if (left == 0 || (left < 0 && f.persist.load())) {
    f.failed = true;
    errno = f.error.load();
    return true;
  }
  return false;
}

}  // namespace

void FailNthCall(sys::Call call, int n, int error, bool persist) {
  Faults& f = TheFaults();
  // call is cleared first and set last, so that Fail on other threads matches nothing while
  // countdown, error and persist are being replaced.
  f.call = -1;
  f.countdown = n;
  f.error = error;
  f.persist = persist;
  f.failed = false;
  f.call = static_cast<int>(call);
}

// failed and error are left as they are, so CallFailed still answers for the last request after
// failing stops.
void StopFailingCalls() {
  Faults& f = TheFaults();
  f.call = -1;
  f.countdown = 0;
  f.persist = false;
}

bool CallFailed() {
  return TheFaults().failed.load();
}

namespace sys {

int Open(const char* path, int flags, mode_t mode) {
  return Fail(Call::kOpen) ? -1 : kCalls.open(path, flags, mode);
}
int Close(int fd) {
  // A close that fails still releases the descriptor, as close(2) does on Linux.
  if (Fail(Call::kClose)) {
    // The real close may overwrite errno with its own outcome. The injected error is kept so the
    // caller sees it.
    int saved = errno;
    kCalls.close(fd);
    errno = saved;
    return -1;
  }
  return kCalls.close(fd);
}
ssize_t Read(int fd, void* buffer, size_t count) {
  return Fail(Call::kRead) ? -1 : kCalls.read(fd, buffer, count);
}
ssize_t Write(int fd, const void* buffer, size_t count) {
  return Fail(Call::kWrite) ? -1 : kCalls.write(fd, buffer, count);
}
ssize_t Pread(int fd, void* buffer, size_t count, off_t offset) {
  return Fail(Call::kPread) ? -1 : kCalls.pread(fd, buffer, count, offset);
}
ssize_t Pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  return Fail(Call::kPwrite) ? -1 : kCalls.pwrite(fd, buffer, count, offset);
}
int Fstat(int fd, struct stat* st) {
  return Fail(Call::kFstat) ? -1 : kCalls.fstat(fd, st);
}
int Stat(const char* path, struct stat* st) {
  return Fail(Call::kStat) ? -1 : kCalls.stat(path, st);
}
int Lstat(const char* path, struct stat* st) {
  return Fail(Call::kLstat) ? -1 : kCalls.lstat(path, st);
}
int Fstatat(int dir_fd, const char* name, struct stat* st, int flags) {
  // Shares kStat with Stat, so one countdown on kStat counts calls of both.
  return Fail(Call::kStat) ? -1 : kCalls.fstatat(dir_fd, name, st, flags);
}
int Rename(const char* from, const char* to, unsigned flags) {
  return Fail(Call::kRename) ? -1 : kCalls.rename(from, to, flags);
}
int Link(const char* from, const char* to) {
  return Fail(Call::kLink) ? -1 : kCalls.link(from, to);
}
int Unlink(const char* path) {
  return Fail(Call::kUnlink) ? -1 : kCalls.unlink(path);
}
int Flock(int fd, int operation) {
  // Unlocking never fails: closing the descriptor would release the lock anyway.
  if ((operation & LOCK_UN) == 0 && Fail(Call::kFlock)) return -1;
  return kCalls.flock(fd, operation);
}
int FcntlLock(int fd, int command, struct flock* lock) {
  // Only lock requests can be made to fail. An F_UNLCK request always reaches fcntl, matching
  // Flock's treatment of LOCK_UN. lock must point to a valid struct flock, since its type is read
  // before any call.
  if (lock->l_type != F_UNLCK && Fail(Call::kFcntl)) return -1;
  return kCalls.fcntl_lock(fd, command, lock);
}
int Mkdir(const char* path, mode_t mode) {
  return Fail(Call::kMkdir) ? -1 : kCalls.mkdir(path, mode);
}
DIR* Opendir(const char* path) {
  // An injected failure answers nullptr with errno set, as opendir(3) does.
  return Fail(Call::kOpendir) ? nullptr : kCalls.opendir(path);
}
DIR* Fdopendir(int fd) {
  // Shares kOpendir with Opendir, so a countdown on kOpendir counts calls of both.
  return Fail(Call::kOpendir) ? nullptr : kCalls.fdopendir(fd);
}
int Fsync(int fd) {
  return Fail(Call::kFsync) ? -1 : kCalls.fsync(fd);
}
int Fdatasync(int fd) {
  return Fail(Call::kFsync) ? -1 : kCalls.fdatasync(fd);
}
int Ftruncate(int fd, off_t length) {
  return Fail(Call::kFtruncate) ? -1 : kCalls.ftruncate(fd, length);
}
int Fchmod(int fd, mode_t mode) {
  return Fail(Call::kFchmod) ? -1 : kCalls.fchmod(fd, mode);
}

void* Mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  // An injected failure answers MAP_FAILED, not nullptr, so callers test it the same way as a real
  // mmap failure.
  return Fail(Call::kMmap) ? MAP_FAILED
                           : kCalls.mmap(address, length, protection, flags, fd, offset);
}

int Kill(pid_t pid, int signal_number) {
  return Fail(Call::kKill) ? -1 : kCalls.kill(pid, signal_number);
}

int Fallocate(int fd, off_t offset, off_t length) {
  // The -1 and errno from both the injected and the real path come in the same form, since
  // RealFallocate has already converted the real result.
  return Fail(Call::kFallocate) ? -1 : kCalls.fallocate(fd, offset, length);
}

}  // namespace sys
}  // namespace platform

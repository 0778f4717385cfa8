// Program locks: open-file-description record locks on byte 0 (the program lock) and byte 1 (its
// guard) of a lock file. Record locks, not flock: the two kinds do not meet on Linux, so an open
// of a lock file through the sharing emulation (a shared flock) never waits for a holder.
#include "framework/platform/program_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

#include "framework/platform/clock.h"
#include "framework/platform/descriptor.h"
#include "framework/platform/paths.h"
#include "framework/platform/syscalls.h"

namespace platform {
namespace {

constexpr off_t kProgramByte = 0;
constexpr off_t kGuardByte = 1;
// A guard is held for one short databank write; a second is ample even on a busy machine.
constexpr int64_t kGuardWaitNanoseconds = 1'000'000'000;

struct LockState {
  std::mutex mutex;
  std::map<std::string, Descriptor> held;  // host path -> descriptor that holds its program lock
};

LockState& State() {
  static LockState state;
  return state;
}

struct flock Byte(short type, off_t byte) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  return range;
}

// Opens a lock file. O_NOFOLLOW and the regular-file test keep a planted link or pipe from
// standing in for it; O_NONBLOCK keeps the open of a pipe from hanging. None, errno set, on
// failure.
Descriptor OpenLockFile(const std::string& path, bool create) {
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_RDWR | O_CREAT : O_RDONLY);
  Descriptor file(sys::Open(path.c_str(), flags, 0600));
  if (!file.IsOpen()) return file;
  struct stat st;
  if (sys::Fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    file.Close();  // Ignore error: the file is refused
    errno = EINVAL;
  }
  return file;
}

bool TryLock(int fd, off_t byte) {
  struct flock range = Byte(F_WRLCK, byte);
  return sys::FcntlLock(fd, F_OFD_SETLK, &range) == 0;
}

void Unlock(int fd, off_t byte) {
  struct flock range = Byte(F_UNLCK, byte);
  sys::FcntlLock(fd, F_OFD_SETLK, &range);  // Ignore error: closing the descriptor drops it as well
}

// Takes the guard, waiting a moment for a holder to let go; false when it could not be had.
bool TakeGuard(int fd) {
  int64_t deadline = MonotonicNanoseconds() + kGuardWaitNanoseconds;
  while (!TryLock(fd, kGuardByte)) {
    if ((errno != EAGAIN && errno != EACCES) || MonotonicNanoseconds() > deadline) return false;
    SleepMilliseconds(1);
  }
  return true;
}

LockHolder HolderSeenBy(int fd) {
  struct flock range = Byte(F_WRLCK, kProgramByte);
  if (sys::FcntlLock(fd, F_OFD_GETLK, &range) != 0) return LockHolder::kUnknown;
  return range.l_type == F_UNLCK ? LockHolder::kNone : LockHolder::kLive;
}

// Writes this program's id as the lock file's content, for ProbeProgramLockHolder. The id is
// written over the earlier one and the file then cut to it: cutting to the same length frees no
// block, where cutting to nothing first took a good half millisecond of every program's start.
// Readers stop at the newline, so an earlier, longer id's tail is never read as part of it.
void RecordHolder(int fd) {
  const std::string pid = std::to_string(getpid()) + "\n";
  const bool written =
      sys::Pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  // Not written: emptied, so that the holder's id is unknown rather than an earlier holder's.
  sys::Ftruncate(fd, written ? static_cast<off_t>(pid.size()) : 0);  // Ignore error: as above
}

// The process id written in a lock file; 0 when it holds none.
int RecordedHolder(int fd) {
  char text[32] = {};
  const ssize_t got = sys::Pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  long pid = 0;
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && pid < 1'000'000'000; ++i) {
    pid = pid * 10 + (text[i] - '0');
  }
  return static_cast<int>(pid);
}

LockResult Failure(int error) {
  return {LockOutcome::kFailed, strerror(error)};
}

}  // namespace

LockResult TakeProgramLock(std::string_view name) {
  std::string path = HostPath(name);
  if (path.empty()) return {LockOutcome::kFailed, "the name cannot be a file name"};
  LockState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.held.count(path) != 0) return {LockOutcome::kTaken, ""};
  Descriptor file = OpenLockFile(path, true);
  if (!file.IsOpen()) return Failure(errno);
  const int fd = file.get();
  // Without the guard the lock is still tried: the guard only keeps a stale-marking look from
  // acting in the middle of a start.
  bool guarded = TakeGuard(fd);
  bool taken = TryLock(fd, kProgramByte);
  int error = errno;
  // Under the guard: a look at the holder never sees the lock taken and the id of an earlier one.
  if (taken) RecordHolder(fd);
  if (guarded) Unlock(fd, kGuardByte);
  if (!taken) {
    if (error == EAGAIN || error == EACCES) return {LockOutcome::kHeldElsewhere, ""};
    return Failure(error);
  }
  // The descriptor stays open while the lock is held: the kernel drops the lock when the
  // program ends, however it ends.
  state.held[path] = std::move(file);
  return {LockOutcome::kTaken, ""};
}

bool ReleaseProgramLock(std::string_view name) {
  std::string path = HostPath(name);
  LockState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto found = state.held.find(path);
  if (found == state.held.end()) return false;
  Unlock(found->second.get(), kProgramByte);
  state.held.erase(found);
  return true;
}

bool HoldsProgramLock(std::string_view name) {
  std::string path = HostPath(name);
  LockState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.held.count(path) != 0;
}

LockHolder ProbeProgramLock(std::string_view name) {
  std::string path = HostPath(name);
  if (path.empty()) return LockHolder::kUnknown;
  const Descriptor file = OpenLockFile(path, false);
  if (!file.IsOpen()) return errno == ENOENT ? LockHolder::kNone : LockHolder::kUnknown;
  // A lock held through another open file description, this program's own included, shows.
  return HolderSeenBy(file.get());
}

LockHolderProcess ProbeProgramLockHolder(std::string_view name) {
  LockHolderProcess result;
  std::string path = HostPath(name);
  if (path.empty()) return result;
  // Read and write, as the guard is a write lock; the file must be there already.
  const Descriptor file(sys::Open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file.IsOpen()) {
    if (errno == ENOENT) result.holder = LockHolder::kNone;
    return result;
  }
  const int fd = file.get();
  struct stat st;
  if (sys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !TakeGuard(fd)) return result;
  result.holder = HolderSeenBy(fd);
  if (result.holder == LockHolder::kLive) result.pid = RecordedHolder(fd);
  Unlock(fd, kGuardByte);
  return result;
}

bool WithProgramLockGuard(std::string_view name, const std::function<void(LockHolder)>& step) {
  std::string path = HostPath(name);
  if (path.empty()) return false;
  const Descriptor file = OpenLockFile(path, true);
  if (!file.IsOpen() || !TakeGuard(file.get())) return false;
  step(HolderSeenBy(file.get()));
  Unlock(file.get(), kGuardByte);
  return true;
}

}  // namespace platform

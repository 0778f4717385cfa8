#include "framework/platform/queue_files.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "framework/platform/clock.h"
#include "framework/platform/guarded.h"
#include "framework/platform/locked_open.h"
#include "framework/platform/syscalls.h"

namespace platform {
namespace {

// A writer holds a queue file only for the moment of one append: give way to it a few times,
// then look again this often.
constexpr int kHoldYields = 200;
constexpr int kHoldPollMicroseconds = 50;
// A record must stay inside the first page, which a write copies whole even when a kill arrives.
constexpr size_t kMaxRecordBytes = 4000;

// Takes the exclusive lock of an open file, waiting up to the timeout; false when it stays held.
bool LockExclusiveWithin(int fd, int timeout_milliseconds) {
  const int64_t deadline = MonotonicNanoseconds() + int64_t{timeout_milliseconds} * 1000000;
  for (int tries = 0;; ++tries) {
    if (sys::Flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (MonotonicNanoseconds() > deadline) return false;
    if (tries < kHoldYields) {
      sched_yield();
    } else {
      usleep(kHoldPollMicroseconds);
    }
  }
}

// Opens the regular file at the path and takes its exclusive lock, making sure the descriptor is
// still the file at the path; `length` receives its length. -1 with *missing set when there is
// no file.
int OpenExclusive(const std::string& host_path, int timeout_milliseconds, bool* missing,
                  bool* held_by_others, int64_t* length) {
  *missing = false;
  *held_by_others = false;
  // A file that keeps being replaced under us is given up on, as a sharing violation would be.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      *missing = errno == ENOENT;
      return -1;
    }
    if (!LockExclusiveWithin(fd, timeout_milliseconds)) {
      *held_by_others = true;
      sys::Close(fd);
      return -1;
    }
    struct stat held, named;
    if (sys::Fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      sys::Close(fd);
      return -1;
    }
    if (sys::Stat(host_path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev) {
      *length = static_cast<int64_t>(held.st_size);
      return fd;
    }
    sys::Close(fd);  // replaced while we waited: hold what the name stands for now
  }
  return -1;
}

// The last close of a replaced queue file frees its space, which takes a while for a long queue.
// It is put off to the reader's next hold, so that a removal is done as soon as its rename is.
Guarded<int>& LastReplaced() {
  static Guarded<int> replaced(-1);
  return replaced;
}

void CloseLastReplaced() {
  const int fd = LastReplaced().Exchange(-1);
  if (fd >= 0) sys::Close(fd);  // Ignore error: the file has left its name
}

void KeepReplaced(int fd) {
  const int before = LastReplaced().Exchange(fd);
  if (before >= 0) sys::Close(before);  // Ignore error: the file has left its name
}

// Reads the file from byte `start` to its end. `length` is what it is expected to hold, -1 when
// not known. A file held alone does not change: a read that returns less than it asked for, or
// that reaches the known length, has reached the end, so a small file takes one read.
bool ReadAllFrom(int fd, std::string* content, int64_t length = -1, off_t start = 0,
                 bool held_alone = false) {
  content->clear();
  struct stat st;
  if (length < 0 && !held_alone && sys::Fstat(fd, &st) == 0) {
    length = static_cast<int64_t>(st.st_size) - start;
  }
  if (length > 0) content->reserve(static_cast<size_t>(length) + 1);
  char buffer[65536];
  off_t at = start;
  for (;;) {
    ssize_t got = sys::Pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    content->append(buffer, static_cast<size_t>(got));
    at += got;
    if (held_alone &&
        (got < static_cast<ssize_t>(sizeof buffer) || (length >= 0 && at - start >= length))) {
      return true;
    }
  }
}

}  // namespace

std::string SiblingHostPath(const std::string& host_path, std::string_view prefix,
                            std::string_view suffix) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos || slash + 1 == host_path.size()) return "";
  return host_path.substr(0, slash + 1) + std::string(prefix) + host_path.substr(slash + 1) +
         std::string(suffix);
}

bool ReadWholeHostFile(const std::string& host_path, std::string* content) {
  int fd = sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ReadAllFrom(fd, content);
  sys::Close(fd);
  return ok;
}

bool ReadHostFileFrom(const std::string& host_path, int64_t offset, std::string* content) {
  int fd = sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ReadAllFrom(fd, content, -1, static_cast<off_t>(offset));
  sys::Close(fd);
  return ok;
}

int64_t HostFileLength(const std::string& host_path) {
  struct stat st;
  if (sys::Stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool CreateEmptyHostFile(const std::string& host_path) {
  const int fd = sys::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST;
  return sys::Close(fd) == 0;
}

bool EmptyHostFile(const std::string& host_path) {
  const int fd = sys::Open(host_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  return sys::Close(fd) == 0;
}

bool RemoveHostFile(const std::string& host_path) {
  return sys::Unlink(host_path.c_str()) == 0 || errno == ENOENT;
}

TakeResult TakeFile(const std::string& from, const std::string& to, int timeout_milliseconds,
                    std::string* content) {
  content->clear();
  // An empty file stays where it is, told by one look without opening it.
  struct stat st;
  if (sys::Lstat(from.c_str(), &st) != 0) {
    return errno == ENOENT ? TakeResult::kNoFile : TakeResult::kFailed;
  }
  if (!S_ISREG(st.st_mode)) return TakeResult::kFailed;
  if (st.st_size == 0) return TakeResult::kEmpty;
  // The move comes first. A writer that holds the file finishes its append in it; one that opens
  // the name afterwards, or that was still waiting for its lock, finds the file gone from the
  // name and appends to the name's new file. Once the exclusive lock is had, no writer is left in
  // the moved file and none comes, so what is read is all it will ever hold.
  if (sys::Rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == ENOENT ? TakeResult::kNoFile : TakeResult::kFailed;
  }
  return ReadTakenFile(to, timeout_milliseconds, content) ? TakeResult::kTaken : TakeResult::kHeld;
}

bool ReadTakenFile(const std::string& host_path, int timeout_milliseconds, std::string* content) {
  content->clear();
  const int fd = sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool ok = LockExclusiveWithin(fd, timeout_milliseconds);
  ok = ok && ReadAllFrom(fd, content, /*length=*/-1, 0, /*held_alone=*/true);
  sys::Close(fd);
  return ok;
}

bool HoldFile(const std::string& host_path, int timeout_milliseconds, HeldFile* held) {
  CloseLastReplaced();
  bool missing = false, held_by_others = false;
  int64_t length = -1;
  int fd = OpenExclusive(host_path, timeout_milliseconds, &missing, &held_by_others, &length);
  if (fd < 0) return false;
  held->fd = fd;
  held->host_path = host_path;
  return true;
}

bool ReadHeldFile(const HeldFile& held, std::string* content) {
  return held.fd >= 0 && ReadAllFrom(held.fd, content);
}

bool ReplaceHeldFile(HeldFile* held, const std::string& staging, std::string_view content) {
  bool ok = held->fd >= 0 && !staging.empty();
  if (ok) {
    // Only the holder of the file uses its staging name: one left behind is from a holder that
    // died before its rename, and the held file is still whole.
    sys::Unlink(staging.c_str());  // Ignore error: usually there is none
    struct stat st;
    sys::Fstat(held->fd, &st);  // Ignore error: the mode below then falls back to 0600
    const mode_t mode = (st.st_mode & 0777) != 0 ? (st.st_mode & 0777) : 0600;
    int fd = sys::Open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ok = fd >= 0;
    if (ok) {
      ok = internal::WriteAll(fd, content.data(), content.size());
      if (sys::Close(fd) != 0) ok = false;
      // The rename replaces the name in one step: a reader sees the old file or the new one.
      ok = ok && sys::Rename(staging.c_str(), held->host_path.c_str(), 0) == 0;
      if (!ok) sys::Unlink(staging.c_str());  // Ignore error
    }
  }
  if (!ok) {
    LetGo(held);
    return false;
  }
  // Writers that wait for the old file go on at once and find the new one at the name.
  sys::Flock(held->fd, LOCK_UN);  // Ignore error: the close does it at the latest
  KeepReplaced(held->fd);
  held->fd = -1;
  return true;
}

void LetGo(HeldFile* held) {
  if (held->fd >= 0) sys::Close(held->fd);
  held->fd = -1;
}

bool OpenAppending(const std::string& host_path, AppendingFile* file, bool create) {
  // As OpenShared opens, with the one fstat that also tells the file's inode and length.
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = sys::Open(host_path.c_str(), flags, 0666);
    if (fd < 0) return false;
    int locked;
    do {
      locked = sys::Flock(fd, LOCK_SH);
    } while (locked != 0 && errno == EINTR);
    struct stat held, named;
    if (locked != 0 || sys::Fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      sys::Close(fd);
      return false;
    }
    if (sys::Stat(host_path.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev) {
      sys::Close(fd);  // moved away or replaced while we waited: open what the name stands for now
      continue;
    }
    file->fd = fd;
    file->inode = static_cast<uint64_t>(held.st_ino);
    file->length_at_open = static_cast<int64_t>(held.st_size);
    return true;
  }
  return false;
}

bool AppendBytes(AppendingFile* file, std::string_view bytes) {
  return file->fd >= 0 && internal::WriteAll(file->fd, bytes.data(), bytes.size());
}

bool CloseAppending(AppendingFile* file) {
  if (file->fd < 0) return false;
  const bool ok = sys::Close(file->fd) == 0;
  file->fd = -1;
  return ok;
}

bool HostFileIdentity(const std::string& host_path, uint64_t* inode, int64_t* length) {
  struct stat st;
  if (sys::Stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *inode = static_cast<uint64_t>(st.st_ino);
  *length = static_cast<int64_t>(st.st_size);
  return true;
}

bool OpenRecordFile(const std::string& host_path, RecordFile* file, bool* created) {
  *created = true;
  file->fd = sys::Open(host_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file->fd < 0 && errno == EEXIST) {
    *created = false;
    file->fd = sys::Open(host_path.c_str(), O_RDWR | O_CLOEXEC);
  }
  return file->fd >= 0;
}

bool WriteRecord(RecordFile* file, std::string_view record) {
  if (file->fd < 0 || record.size() >= kMaxRecordBytes) return false;
  std::string line(record);
  line += '\n';
  ssize_t put;
  do {
    put = sys::Pwrite(file->fd, line.data(), line.size(), 0);
  } while (put < 0 && errno == EINTR);
  return put == static_cast<ssize_t>(line.size());
}

void CloseRecordFile(RecordFile* file) {
  if (file->fd >= 0) sys::Close(file->fd);
  file->fd = -1;
}

std::string ReadRecord(const std::string& host_path) {
  int fd = sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[kMaxRecordBytes + 1];
  ssize_t got;
  do {
    got = sys::Pread(fd, buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  sys::Close(fd);
  if (got <= 0) return "";
  const std::string_view text(buffer, static_cast<size_t>(got));
  const size_t end = text.find('\n');
  // A record always ends in its line break; without one there is no whole record.
  return end == std::string_view::npos ? "" : std::string(text.substr(0, end));
}

bool WritePrivateHostFile(const std::string& host_path, std::string_view content) {
  const std::string staging = host_path + ".new";
  sys::Unlink(staging.c_str());  // Ignore error: a staging file left by a killed writer, or none
  const int fd =
      sys::Open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode whatever the umask.
  bool written = sys::Fchmod(fd, 0600) == 0;
  written = written &&
            sys::Write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  if (sys::Close(fd) != 0 || !written || sys::Rename(staging.c_str(), host_path.c_str(), 0) != 0) {
    sys::Unlink(staging.c_str());  // Ignore error
    return false;
  }
  return true;
}

}  // namespace platform

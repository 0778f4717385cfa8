#include "framework/platform/queue_files.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

#include "framework/platform/clock.h"
#include "framework/platform/guarded.h"
#include "framework/platform/locked_open.h"
#include "framework/platform/syscalls.h"

namespace platform {
namespace {

// A record must stay inside the first page, which a write copies whole even when a kill arrives.
constexpr size_t kMaxRecordBytes = 4000;

// The last close of a replaced queue file frees its space, which takes a while for a long queue.
// It is put off to the reader's next hold, so that a removal is done as soon as its rename is.
Guarded<Descriptor>& LastReplaced() {
  static Guarded<Descriptor> replaced;
  return replaced;
}

// The descriptors that leave the slot close as they go (an error is ignored: the file has left
// its name).
void CloseLastReplaced() {
  LastReplaced().Exchange(Descriptor());
}

void KeepReplaced(Descriptor file) {
  LastReplaced().Exchange(std::move(file));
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

// Opens a regular file for reading without blocking on a pipe; none for anything else.
Descriptor OpenForReading(const std::string& host_path) {
  Descriptor file(sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.IsOpen()) return file;
  struct stat st;
  if (sys::Fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode)) return file;
  file.Close();  // Ignore error: the file is refused
  errno = EINVAL;
  return file;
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
  const Descriptor file = OpenForReading(host_path);
  return file.IsOpen() && ReadAllFrom(file.get(), content);
}

bool ReadHostFileFrom(const std::string& host_path, int64_t offset, std::string* content) {
  const Descriptor file = OpenForReading(host_path);
  return file.IsOpen() && ReadAllFrom(file.get(), content, -1, static_cast<off_t>(offset));
}

int64_t HostFileLength(const std::string& host_path) {
  struct stat st;
  if (sys::Stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool CreateEmptyHostFile(const std::string& host_path) {
  Descriptor file(
      sys::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.IsOpen()) return errno == EEXIST && HostFileLength(host_path) >= 0;
  return file.Close();
}

bool EmptyHostFile(const std::string& host_path) {
  Descriptor file(sys::Open(host_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK));
  if (!file.IsOpen()) return errno == ENOENT;
  return file.Close();
}

bool RemoveHostFile(const std::string& host_path) {
  return sys::Unlink(host_path.c_str()) == 0 || errno == ENOENT;
}

bool SyncHostFile(const std::string& host_path) {
  // A failure of the close is ignored: the file was only synced.
  const Descriptor file(sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  return file.IsOpen() && internal::SyncFile(file.get());
}

bool SyncFolderOfHostFile(const std::string& host_path) {
  return internal::SyncFolderOf(host_path);
}

TakeResult TakeFile(const std::string& from, const std::string& to, int timeout_milliseconds,
                    std::string* content) {
  content->clear();
  // An empty file stays where it is, told by one look without opening it.
  struct stat st;
  if (sys::Lstat(from.c_str(), &st) != 0) {
    if (errno == ENOENT) return {Take::kNoFile, Succeeded()};
    return {Take::kFailed, FailedNow(Step::kMove, from)};
  }
  if (!S_ISREG(st.st_mode)) return {Take::kFailed, Failed(Step::kMove, EINVAL, from)};
  if (st.st_size == 0) return {Take::kEmpty, Succeeded()};
  // The move comes first. A writer that holds the file finishes its append in it; one that opens
  // the name afterwards, or that was still waiting for its lock, finds the file gone from the
  // name and appends to the name's new file. Once the exclusive lock is had, no writer is left in
  // the moved file and none comes, so what is read is all it will ever hold.
  if (sys::Rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == ENOENT) return {Take::kNoFile, Succeeded()};
    return {Take::kFailed, FailedNow(Step::kMove, from)};
  }
  if (ReadTakenFile(to, timeout_milliseconds, content)) return {Take::kTaken, Succeeded()};
  if (errno == EWOULDBLOCK) return {Take::kHeld, Failed(Step::kLock, EBUSY, to)};
  return {Take::kHeld, FailedNow(Step::kRead, to)};
}

bool ReadTakenFile(const std::string& host_path, int timeout_milliseconds, std::string* content) {
  content->clear();
  const Descriptor file(
      sys::Open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  return file.IsOpen() &&
         internal::LockWithin(file.get(), /*exclusive=*/true, timeout_milliseconds) &&
         ReadAllFrom(file.get(), content, /*length=*/-1, 0, /*held_alone=*/true);
}

Result HoldFile(const std::string& host_path, int timeout_milliseconds, HeldFile* held) {
  CloseLastReplaced();
  Descriptor file = internal::OpenLocked(
      host_path, internal::LockedOpen{O_RDONLY | O_NOFOLLOW, true, timeout_milliseconds});
  if (!file.IsOpen()) {
    // Still held by others at the time limit: a sharing violation, as DeleteFile tells it.
    if (errno == EWOULDBLOCK) return Failed(Step::kLock, EBUSY, host_path);
    return FailedNow(Step::kOpen, host_path);
  }
  held->fd = std::move(file);
  held->host_path = host_path;
  return Succeeded();
}

bool ReadHeldFile(const HeldFile& held, std::string* content) {
  return held.fd.IsOpen() && ReadAllFrom(held.fd.get(), content);
}

namespace {

// Writes `content` to a new file at `staging` with the held file's permission bits and renames it
// over the held file's name. A failure leaves the held file as it was, and no staging file.
Result ReplaceWith(const HeldFile& held, const std::string& staging, std::string_view content) {
  if (!held.fd.IsOpen()) return Failed(Step::kReplace, EBADF, held.host_path);
  if (staging.empty()) return Failed(Step::kWrite, ENOENT, staging);
  struct stat st;
  // A file that cannot be looked at is replaced by one of mode 0600.
  if (sys::Fstat(held.fd.get(), &st) != 0) st.st_mode = S_IFREG | 0600;
  // A read-only file is not replaced, not even by root, as its attribute says on Windows.
  if ((st.st_mode & S_IWUSR) == 0) return Failed(Step::kReplace, EACCES, held.host_path);
  // Only the holder of the file uses its staging name: one left behind is from a holder that
  // died before its rename, and the held file is still whole.
  sys::Unlink(staging.c_str());  // Ignore error: usually there is none
  Descriptor file(
      sys::Open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
  if (!file.IsOpen()) return FailedNow(Step::kWrite, staging);
  Result done = Succeeded();
  if (!internal::WriteAll(file.get(), content.data(), content.size()))
    done = FailedNow(Step::kWrite, staging);
  if (!file.Close() && done.ok()) done = FailedNow(Step::kWrite, staging);
  // The rename replaces the name in one step: a reader sees the old file or the new one.
  if (done.ok() && sys::Rename(staging.c_str(), held.host_path.c_str(), 0) != 0)
    done = FailedNow(Step::kReplace, held.host_path);
  if (!done.ok()) sys::Unlink(staging.c_str());  // Ignore error
  return done;
}

}  // namespace

Result ReplaceHeldFile(HeldFile* held, const std::string& staging, std::string_view content) {
  Result replaced = ReplaceWith(*held, staging, content);
  if (!replaced.ok()) {
    LetGo(held);
    return replaced;
  }
  // Writers that wait for the old file go on at once and find the new one at the name.
  sys::Flock(held->fd.get(), LOCK_UN);  // Ignore error: the close does it at the latest
  KeepReplaced(std::move(held->fd));
  return replaced;
}

void LetGo(HeldFile* held) {
  held->fd.Close();  // Ignore error: nothing was written through it
}

Result OpenAppending(const std::string& host_path, AppendingFile* file, bool create) {
  struct stat locked;
  file->host_path = host_path;
  Descriptor opened =
      internal::OpenShared(host_path, O_WRONLY | O_APPEND | (create ? O_CREAT : 0), &locked);
  if (!opened.IsOpen()) return FailedNow(Step::kOpen, host_path);
  file->fd = std::move(opened);
  file->inode = static_cast<uint64_t>(locked.st_ino);
  file->length_at_open = static_cast<int64_t>(locked.st_size);
  return Succeeded();
}

Result AppendBytes(AppendingFile* file, std::string_view bytes) {
  if (!file->fd.IsOpen()) return Failed(Step::kWrite, EBADF, file->host_path);
  struct stat before;
  const int fd = file->fd.get();
  const bool sized = sys::Fstat(fd, &before) == 0;
  size_t written = 0;
  if (internal::WriteAll(fd, bytes.data(), bytes.size(), &written)) return Succeeded();
  Result failed = FailedNow(Step::kWrite, file->host_path);
  // Only bytes that still end the file are ours alone to take back.
  struct stat after;
  if (sized && written > 0 && sys::Fstat(fd, &after) == 0 &&
      after.st_size == before.st_size + static_cast<off_t>(written)) {
    sys::Ftruncate(fd, before.st_size);  // Ignore error: nothing better can be done
  }
  return failed;
}

bool NoRoom(const Result& result) {
  const int error = result.ok() ? 0 : result.error;
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool SyncAppending(AppendingFile* file) {
  if (file->fd.IsOpen()) return internal::SyncData(file->fd.get());
  errno = EBADF;
  return false;
}

bool CloseAppending(AppendingFile* file) {
  return file->fd.Close();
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
  // A record file is the reader's own: a link or a pipe at its name is refused, not followed.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  file->fd = Descriptor(sys::Open(host_path.c_str(), flags | O_CREAT | O_EXCL, 0600));
  if (!file->fd.IsOpen() && errno == EEXIST) {
    *created = false;
    file->fd = Descriptor(sys::Open(host_path.c_str(), flags));
    struct stat st;
    if (file->fd.IsOpen() && (sys::Fstat(file->fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
      file->fd = Descriptor();
      errno = EINVAL;
    }
  }
  return file->fd.IsOpen();
}

bool WriteRecord(RecordFile* file, std::string_view record) {
  if (!file->fd.IsOpen() || record.size() >= kMaxRecordBytes) return false;
  std::string line(record);
  line += '\n';
  ssize_t put;
  do {
    put = sys::Pwrite(file->fd.get(), line.data(), line.size(), 0);
  } while (put < 0 && errno == EINTR);
  return put == static_cast<ssize_t>(line.size());
}

bool SyncRecord(RecordFile* file) {
  return file->fd.IsOpen() && internal::SyncData(file->fd.get());
}

void CloseRecordFile(RecordFile* file) {
  file->fd.Close();  // Ignore error: a record is whole once its write returned
}

std::string ReadRecord(const std::string& host_path) {
  const Descriptor file = OpenForReading(host_path);
  if (!file.IsOpen()) return "";
  char buffer[kMaxRecordBytes + 1];
  ssize_t got;
  do {
    got = sys::Pread(file.get(), buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return "";
  const std::string_view text(buffer, static_cast<size_t>(got));
  const size_t end = text.find('\n');
  // A record always ends in its line break; without one there is no whole record.
  return end == std::string_view::npos ? "" : std::string(text.substr(0, end));
}

Result WritePrivateHostFile(const std::string& host_path, std::string_view content) {
  const std::string staging = host_path + ".new";
  sys::Unlink(staging.c_str());  // Ignore error: a staging file left by a killed writer, or none
  Descriptor file(
      sys::Open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.IsOpen()) return FailedNow(Step::kWrite, host_path);
  // The mode whatever the umask; the whole content in one write, or the step that failed.
  Result done = Succeeded();
  if (sys::Fchmod(file.get(), 0600) != 0 ||
      !internal::WriteAll(file.get(), content.data(), content.size())) {
    done = FailedNow(Step::kWrite, host_path);
  }
  if (!file.Close() && done.ok()) done = FailedNow(Step::kWrite, host_path);
  if (done.ok() && sys::Rename(staging.c_str(), host_path.c_str(), 0) != 0)
    done = FailedNow(Step::kWrite, host_path);
  if (!done.ok()) sys::Unlink(staging.c_str());  // Ignore error
  return done;
}

}  // namespace platform

// File queries, rename, delete, folders and listings with Windows semantics.
#include "framework/platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "framework/platform/clock.h"
#include "framework/platform/descriptor.h"
#include "framework/platform/host_stamp.h"
#include "framework/platform/locked_open.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/paths.h"
#include "framework/platform/syscalls.h"
#include "framework/platform/text.h"

namespace platform {
namespace {

bool Hidden(std::string_view host_path) {
  size_t slash = host_path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? host_path : host_path.substr(slash + 1);
  return !base.empty() && base[0] == '.';
}

// sys::Stat() of the file a Windows name maps to; false when there is none.
bool StatName(std::string_view name, struct stat* st, std::string* host = nullptr) {
  bool have_stat = false;
  std::string path = internal::HostPathWithStat(name, st, &have_stat);
  if (path.empty()) return false;
  if (!have_stat && sys::Stat(path.c_str(), st) != 0) return false;
  if (host != nullptr) *host = std::move(path);
  return true;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  return sys::Rename(from.c_str(), to.c_str(), RENAME_NOREPLACE);
}

// Copies a regular file to a new name (which must not exist), keeping its mode and times, for a
// move between file systems.
bool CopyToNewFile(int source, const std::string& to) {
  struct stat st;
  if (sys::Fstat(source, &st) != 0) return false;
  Descriptor target_file(
      sys::Open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
  if (!target_file.IsOpen()) return false;
  const int target = target_file.get();
  // Keeps our openers out of the half-copied file. Without waiting: one that got in first may want
  // the source, whose lock we hold. Ignore error.
  sys::Flock(target, LOCK_EX | LOCK_NB);
  bool ok = lseek(source, 0, SEEK_SET) == 0;
  char buffer[65536];
  while (ok) {
    ssize_t got = sys::Read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = internal::WriteAll(target, buffer, static_cast<size_t>(got));
  }
  if (ok) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(target, times);  // Ignore error: the copy is complete without its old times
  }
  if (!target_file.Close()) ok = false;
  if (!ok) sys::Unlink(to.c_str());
  return ok;
}

// Renames while we hold the exclusive lock on the source (descriptor `held`, -1 for a folder or a
// link that was not opened). Never replaces an existing target.
bool RenameHeld(int held, const std::string& from, const std::string& to) {
  if (RenameNoReplace(from, to) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno == EXDEV) {
    // Another file system: copy, then remove the original, as Windows does between volumes.
    if (held < 0 || !CopyToNewFile(held, to)) return false;
    if (sys::Unlink(from.c_str()) != 0) {
      sys::Unlink(to.c_str());
      return false;
    }
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename without replacing: a hard link fails on an existing name.
  if (held >= 0) {
    if (sys::Link(from.c_str(), to.c_str()) != 0) return false;
    if (sys::Unlink(from.c_str()) != 0) {
      sys::Unlink(to.c_str());
      return false;
    }
    return true;
  }
  struct stat st;
  if (sys::Lstat(to.c_str(), &st) == 0) return false;
  return sys::Rename(from.c_str(), to.c_str(), 0) == 0;
}

// Opens a file or folder and takes its exclusive lock without waiting; none when another open
// holds it (*busy is then true) or it is not at the path any more. *not_lockable is true for
// things we cannot open to lock (a symbolic link, an unreadable file): those are handled without
// the lock.
Descriptor LockExclusive(const std::string& path, bool* not_lockable, bool* busy = nullptr) {
  *not_lockable = false;
  if (busy != nullptr) *busy = false;
  struct stat st;
  if (sys::Lstat(path.c_str(), &st) != 0) return Descriptor();
  if (S_ISLNK(st.st_mode)) {
    *not_lockable = true;
    return Descriptor();
  }
  Descriptor file(sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file.IsOpen()) {
    *not_lockable = errno == EACCES;
    return file;
  }
  if (sys::Flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (busy != nullptr) *busy = errno == EWOULDBLOCK;
    return Descriptor();
  }
  if (!internal::StillAtPath(file.get(), path)) return Descriptor();
  return file;
}

// A writer that opened a file just before it was moved aside holds it for a moment, until it sees
// that and opens the name again. A delete of the moved file waits that long for it to let go
// before it counts the file as held by another program.
constexpr int64_t kMomentaryHoldNanoseconds = 100 * 1000000LL;

bool Matches(std::string_view name, std::string_view pattern) {
  // Iterative glob with backtracking to the last "*".
  size_t n = 0, p = 0, star = std::string_view::npos, after_star = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || UpperCaseChar(pattern[p]) == UpperCaseChar(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      after_star = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++after_star;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool LessNoCase(const std::string& a, const std::string& b) {
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    int x = lower(static_cast<unsigned char>(a[i]));
    int y = lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // names differing only in case keep a fixed order
}

// The last component of a Windows name as the path mapping takes it, without blanks and dots at
// its end.
std::string_view LastComponent(std::string_view name) {
  size_t separator = name.find_last_of("\\/:");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  size_t kept = name.find_last_not_of(". ");
  return kept == std::string_view::npos ? std::string_view() : name.substr(0, kept + 1);
}

}  // namespace

bool FileExists(std::string_view name) {
  struct stat st;
  std::string host;
  return StatName(name, &st, &host) && S_ISREG(st.st_mode) && !Hidden(host);
}

bool FolderExists(std::string_view name) {
  struct stat st;
  return StatName(name, &st) && S_ISDIR(st.st_mode);
}

int64_t FileLength(std::string_view name) {
  struct stat st;
  if (!StatName(name, &st) || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

FileStamp GetFileStamp(std::string_view name) {
  struct stat st;
  if (!StatName(name, &st) || !S_ISREG(st.st_mode)) return FileStamp();
  return StampOfStat(st);
}

std::string FileDateTime(std::string_view name) {
  struct stat st;
  if (!StatName(name, &st) || !S_ISREG(st.st_mode)) return "";
  return DateTimeTextOf(st.st_mtim.tv_sec);
}

bool MoveFile(std::string_view from, std::string_view to) {
  std::string source = HostPath(from);
  std::string target = HostPath(to);
  if (source.empty() || target.empty()) return false;
  if (source == target) {
    // The target is the source itself, found without regard to case: only a new spelling of its
    // name is a move, as on Windows.
    std::string_view spelling = LastComponent(to);
    size_t slash = source.rfind('/');
    if (spelling.empty() || slash == std::string::npos ||
        source.compare(slash + 1, std::string::npos, spelling) == 0)
      return false;
    target = source.substr(0, slash + 1) + std::string(spelling);
  }
  bool not_lockable = false;
  bool busy = false;
  const Descriptor held = LockExclusive(source, &not_lockable, &busy);
  if (!held.IsOpen() && !not_lockable) {
    if (busy) errno = EBUSY;
    return false;
  }
  return RenameHeld(held.get(), source, target);
}

bool DeleteFile(std::string_view name) {
  std::string path = HostPath(name);
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st;
  if (sys::Lstat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  bool not_lockable = false;
  bool busy = false;
  Descriptor held = LockExclusive(path, &not_lockable, &busy);
  int64_t deadline = MonotonicNanoseconds() + kMomentaryHoldNanoseconds;
  while (!held.IsOpen() && busy && MonotonicNanoseconds() < deadline) {
    SleepMilliseconds(1);
    held = LockExclusive(path, &not_lockable, &busy);
  }
  if (!held.IsOpen() && !not_lockable) {
    if (busy) errno = EBUSY;
    return false;
  }
  return sys::Unlink(path.c_str()) == 0;
}

Result ReplaceFile(std::string_view from, std::string_view to) {
  std::string source = HostPath(from);
  std::string target = HostPath(to);
  if (source.empty() || target.empty()) return Failed(Step::kReplace, ENOENT, to);
  if (source == target) return Failed(Step::kReplace, EINVAL, to);
  struct stat old_file;
  bool replacing = sys::Stat(target.c_str(), &old_file) == 0;
  if (replacing && S_ISDIR(old_file.st_mode)) return Failed(Step::kReplace, EISDIR, to);
  if (replacing && !S_ISREG(old_file.st_mode)) return Failed(Step::kReplace, EINVAL, to);
  if (replacing && (old_file.st_mode & S_IWUSR) == 0) return Failed(Step::kReplace, EACCES, to);
  Descriptor file(sys::Open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file.IsOpen()) return FailedNow(Step::kReplace, to);
  // The databank keeps its permission bits across the rewrite, and the new content is on the
  // disk before it takes the old one's place.
  bool ready = !replacing || sys::Fchmod(file.get(), old_file.st_mode & 07777) == 0;
  ready = ready && internal::SyncFile(file.get());
  const int error = errno;
  file.Close();  // Ignore error: the file was only synced
  if (!ready) return Failed(Step::kReplace, error, to);
  if (sys::Rename(source.c_str(), target.c_str(), 0) != 0) return FailedNow(Step::kReplace, to);
  internal::SyncFolderOf(target);  // Ignore error: the replace is made, its durability is in doubt
  return Succeeded();
}

bool FileReadOnly(std::string_view name) {
  struct stat st;
  return StatName(name, &st) && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool CreateFolder(std::string_view name) {
  std::string path = HostPath(name);
  if (path.empty()) return false;
  // Private to the user, as every file the framework makes. Ignore error: an existing folder
  // is as good.
  sys::Mkdir(path.c_str(), 0700);
  struct stat st;
  return sys::Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> ListFiles(std::string_view folder, std::string_view pattern) {
  std::vector<std::string> names;
  std::string path = HostPath(folder);
  if (path.empty()) return names;
  Descriptor folder_file(sys::Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_file.IsOpen()) return names;
  DIR* dir = sys::Fdopendir(folder_file.get());
  if (dir == nullptr) return names;
  // The listing owns the descriptor from here on: closedir closes it.
  const int dir_fd = folder_file.Release();
  // "*.*" matches every name on Windows, names without a dot included.
  std::string_view effective = pattern == "*.*" ? std::string_view("*") : pattern;
  std::string converted;
  while (struct dirent* entry = readdir(dir)) {
    // Host names are UTF-8; the system sees them in Windows-1252, and one that the code page
    // cannot write is left out rather than shown under a name that belongs to no file.
    std::string_view name = entry->d_name;
    if (HasHighByte(name)) {
      if (!Utf8ToCp1252Exact(name, &converted)) continue;
      name = converted;
    }
    if (name[0] == '.' || !Matches(name, effective)) continue;
    if (entry->d_type != DT_REG) {
      struct stat st;
      if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
      if (sys::Fstatat(dir_fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    names.push_back(std::string(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), LessNoCase);
  return names;
}

}  // namespace platform

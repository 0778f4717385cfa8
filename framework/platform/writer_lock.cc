// Writer locks: record locks (open file description locks) on one byte each of a lock file in the
// ZUN root, the byte chosen by a hash of the file's folder (device and inode) and its name in
// capitals. Record locks and the flock()s of the sharing emulation never meet on Linux, so a
// writer lock never waits for a reader, and a lock dies with the descriptor of its holder.
#include "framework/platform/writer_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "framework/platform/clock.h"
#include "framework/platform/descriptor.h"
#include "framework/platform/paths.h"
#include "framework/platform/private_folder.h"
#include "framework/platform/syscalls.h"
#include "framework/platform/text.h"

namespace platform {
namespace {

// Where the control files of a ZUN root live: the root itself, or a private folder inside it when
// others can write the root (they could plant a link, a pipe or a file of their own there).
struct ControlFolder {
  std::mutex mutex;
  std::string root;    // the ZUN root it was chosen for
  std::string folder;  // "" when no private folder could be had
  std::string note;
};

ControlFolder& TheControlFolder() {
  static ControlFolder control;
  return control;
}

// The host path of a control file of the ZUN root; "" when there is no root or no folder for it.
std::string ControlFile(const std::string& root, const char* name) {
  if (root.empty()) return "";
  ControlFolder& c = TheControlFolder();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (c.root != root) {
    ControlFolderChoice choice = ChoosePrivateControlFolder(root);
    c.root = root;
    c.folder = std::move(choice.host_folder);
    c.note = std::move(choice.note);
  }
  if (c.folder.empty()) return "";
  return c.folder + "/" + name;
}

// Opens (creating when missing, 0600) a control file for reading and writing: never through a
// link, never blocking on a pipe, and only a regular file. None, errno set, on failure: ELOOP for
// a link, EISDIR for a folder, EINVAL for anything else that is no regular file.
Descriptor OpenControlFile(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return Descriptor();
  }
  Descriptor file(
      sys::Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!file.IsOpen()) return file;
  struct stat st;
  const bool looked = sys::Fstat(file.get(), &st) == 0;
  if (looked && S_ISREG(st.st_mode)) return file;
  const int error = !looked ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  file.Close();  // Ignore error: the file is refused
  errno = error;
  return file;
}

struct LockState {
  std::mutex mutex;
  Descriptor fd;
  pid_t pid = 0;                  // the process that opened it
  std::string root;               // the ZUN root the lock file was opened in
  std::string path;               // the lock file's host path
  std::map<uint64_t, int> holds;  // key -> holds of this program
};

// getpid() once per process: a fork() clears the remembered one in the child.
pid_t& RememberedPid() {
  static pid_t pid = 0;
  return pid;
}

pid_t ThisProcess() {
  static bool registered = [] {
    pthread_atfork(nullptr, nullptr, [] { RememberedPid() = 0; });
    return true;
  }();
  (void)registered;
  pid_t& pid = RememberedPid();
  if (pid == 0) pid = getpid();
  return pid;
}

LockState& State() {
  static LockState state;
  return state;
}

// FNV-1a, 64 bits: stable between programs and runs, which the key must be.
uint64_t Mix(uint64_t hash, std::string_view bytes) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The key of a host path: its folder's device and inode and its name in capitals; for a folder
// that does not exist, the whole path in capitals.
uint64_t KeyOf(const std::string& host) {
  size_t slash = host.rfind('/');
  std::string folder = slash == 0 ? "/" : host.substr(0, slash);
  std::string name = UpperCase(std::string_view(host).substr(slash + 1));
  uint64_t hash = 14695981039346656037ULL;
  struct stat st;
  if (slash != std::string::npos && sys::Stat(folder.c_str(), &st) == 0) {
    uint64_t ids[2] = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    hash = Mix(hash, std::string_view(reinterpret_cast<const char*>(ids), sizeof ids));
  } else {
    hash = Mix(hash, UpperCase(host));
  }
  hash = Mix(hash, name);
  // Offsets of a record lock are signed and must stay clear of the largest values.
  return (hash >> 2) | 1;
}

// Opens the lock file once per ZUN root into s.fd; a failure says why it cannot be opened, on the
// lock file's path (the root's, when the root has none).
Result OpenLockFileLocked(LockState& s) {
  // A child made by fork() shares its parent's open file description, and with it the parent's
  // locks: it needs a description of its own, and holds none of the parent's.
  if (s.fd.IsOpen() && s.pid != ThisProcess()) {
    s.fd.Close();  // Ignore error: this process's copy only
    s.holds.clear();
  }
  const std::string root = ZunRoot();
  if (s.fd.IsOpen() && root == s.root) return Succeeded();
  // A root that changes while held, or that is not known: keep the lock file there is.
  if (root.empty() || !s.holds.empty()) {
    return s.fd.IsOpen() ? Succeeded() : Failed(Step::kLock, ENOENT, root);
  }
  const std::string path = ControlFile(root, ".writers.lock");
  Descriptor file = OpenControlFile(path);
  if (!file.IsOpen()) {
    return s.fd.IsOpen() ? Succeeded() : FailedNow(Step::kLock, path.empty() ? root : path);
  }
  s.fd = std::move(file);
  s.pid = ThisProcess();
  s.root = root;
  s.path = path;
  return Succeeded();
}

int LockByte(int fd, uint64_t key, short type, bool wait) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(key);
  lock.l_len = 1;
  int result;
  do {
    result = sys::FcntlLock(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The write generations: a file of counters kept with the writer lock, mapped shared into every
// program. Its blocks are reserved before it is mapped, so that a write to the mapping never
// needs space the disk may not have (a page that cannot be backed would end the program).
constexpr size_t kGenerations = 1 << 16;
// After a failed try, the file is tried again this much later: not on every read.
constexpr int64_t kRetryNanoseconds = 1000 * 1000000LL;

struct Generations {
  std::mutex mutex;
  std::string root;
  uint64_t* counters = nullptr;  // kGenerations of them; nullptr when unavailable
  std::string failed_root;       // the root of the last failed try, and when it was
  int64_t failed_at = 0;
};

Generations& TheGenerations() {
  static Generations generations;
  return generations;
}

// Maps the counters of a root; nullptr (errno set) when the file cannot be had whole.
uint64_t* MapCounters(const std::string& root) {
  Descriptor file = OpenControlFile(ControlFile(root, ".writers.generations"));
  if (!file.IsOpen()) return nullptr;
  const int fd = file.get();
  const off_t size = static_cast<off_t>(kGenerations * sizeof(uint64_t));
  void* mapped = MAP_FAILED;
  // The reservation covers a file made by an earlier program that only set its length, too.
  if (sys::Fallocate(fd, 0, size) == 0)
    mapped =
        sys::Mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping outlives the descriptor; the reason of a failure stays in errno.
  const int error = errno;
  file.Close();  // Ignore error: the mapping is made or not
  errno = error;
  return mapped == MAP_FAILED ? nullptr : static_cast<uint64_t*>(mapped);
}

uint64_t* Counters() {
  Generations& g = TheGenerations();
  std::lock_guard<std::mutex> guard(g.mutex);
  std::string root = ZunRoot();
  if (g.counters != nullptr && root == g.root) return g.counters;
  // Another root's counters would not tell this root's writes.
  if (root.empty()) return nullptr;
  const int64_t now = MonotonicNanoseconds();
  if (root == g.failed_root && now - g.failed_at < kRetryNanoseconds) return nullptr;
  uint64_t* mapped = MapCounters(root);
  if (mapped == nullptr) {
    g.failed_root = root;
    g.failed_at = now;
    return nullptr;
  }
  g.counters = mapped;  // an earlier root's mapping stays: it is small
  g.root = root;
  g.failed_root.clear();
  return g.counters;
}

}  // namespace

std::string ControlFolderNote() {
  ControlFile(ZunRoot(), ".writers.lock");  // settles the folder for the root of now
  ControlFolder& c = TheControlFolder();
  std::lock_guard<std::mutex> guard(c.mutex);
  return c.note;
}

uint64_t WriteGeneration(uint64_t key) {
  uint64_t* counters = Counters();
  if (counters == nullptr) return 0;
  return __atomic_load_n(&counters[key % kGenerations], __ATOMIC_ACQUIRE);
}

void NoteWrite(uint64_t key) {
  uint64_t* counters = Counters();
  if (counters != nullptr) __atomic_add_fetch(&counters[key % kGenerations], 1, __ATOMIC_RELEASE);
}

uint64_t WriterKey(std::string_view name) {
  std::string host = HostPath(name);
  return host.empty() ? 1 : KeyOf(host);
}

Result TakeWriterLock(uint64_t key) {
  LockState& s = State();
  std::unique_lock<std::mutex> guard(s.mutex);
  Result opened = OpenLockFileLocked(s);
  if (!opened.ok()) return opened;
  auto held = s.holds.find(key);
  if (held != s.holds.end()) {
    ++held->second;
    return Succeeded();
  }
  const int fd = s.fd.get();
  const std::string path = s.path;
  // The wait happens outside the mutex, so that the program's other holds can be released.
  guard.unlock();
  if (LockByte(fd, key, F_WRLCK, true) != 0) return FailedNow(Step::kLock, path);
  guard.lock();
  ++s.holds[key];
  return Succeeded();
}

void ReleaseWriterLock(uint64_t key) {
  LockState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  // A child made by fork() while its parent held locks must not release the parent's.
  if (s.pid != ThisProcess()) return;
  auto held = s.holds.find(key);
  if (held == s.holds.end()) return;
  if (--held->second > 0) return;
  s.holds.erase(held);
  LockByte(s.fd.get(), key, F_UNLCK,
           false);  // Ignore error: the lock goes with the descriptor anyway
}

}  // namespace platform

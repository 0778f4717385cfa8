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

#include "framework/platform/syscalls.h"

#include "framework/platform/paths.h"
#include "framework/platform/text.h"

namespace platform {
namespace {

struct LockState {
  std::mutex mutex;
  int fd = -1;
  pid_t pid = 0;                  // the process that opened it
  std::string root;               // the ZUN root the lock file was opened in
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

// The lock file's descriptor, opened once per ZUN root; -1 when it cannot be opened.
int LockFileLocked(LockState& s) {
  // A child made by fork() shares its parent's open file description, and with it the parent's
  // locks: it needs a description of its own, and holds none of the parent's.
  if (s.fd >= 0 && s.pid != ThisProcess()) {
    sys::Close(s.fd);
    s.fd = -1;
    s.holds.clear();
  }
  std::string root = ZunRoot();
  if (s.fd >= 0 && root == s.root) return s.fd;
  if (root.empty() || !s.holds.empty()) return s.fd;  // a root that changes while held: keep it
  int fd = sys::Open((root + "/.writers.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return s.fd;
  if (s.fd >= 0) sys::Close(s.fd);
  s.fd = fd;
  s.pid = ThisProcess();
  s.root = root;
  return fd;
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

// The write generations: a file of counters in the ZUN root, mapped shared into every program.
constexpr size_t kGenerations = 1 << 16;

struct Generations {
  std::mutex mutex;
  std::string root;
  pid_t pid = 0;
  uint64_t* counters = nullptr;  // kGenerations of them; nullptr when unavailable
};

Generations& TheGenerations() {
  static Generations generations;
  return generations;
}

uint64_t* Counters() {
  Generations& g = TheGenerations();
  std::lock_guard<std::mutex> guard(g.mutex);
  std::string root = ZunRoot();
  if (g.counters != nullptr && root == g.root) return g.counters;
  if (root.empty()) return g.counters;
  int fd = sys::Open((root + "/.writers.generations").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return g.counters;
  const off_t size = static_cast<off_t>(kGenerations * sizeof(uint64_t));
  struct stat st;
  void* mapped = MAP_FAILED;
  if (sys::Fstat(fd, &st) == 0 && (st.st_size >= size || sys::Ftruncate(fd, size) == 0))
    mapped =
        sys::Mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  sys::Close(fd);
  if (mapped == MAP_FAILED) return g.counters;
  g.counters = static_cast<uint64_t*>(mapped);  // an earlier root's mapping stays: it is small
  g.root = root;
  return g.counters;
}

}  // namespace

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

uint64_t TakeWriterLockByKey(uint64_t key) {
  LockState& s = State();
  std::unique_lock<std::mutex> guard(s.mutex);
  int fd = LockFileLocked(s);
  if (fd < 0) return 0;
  auto held = s.holds.find(key);
  if (held != s.holds.end()) {
    ++held->second;
    return key;
  }
  // The wait happens outside the mutex, so that the program's other holds can be released.
  guard.unlock();
  if (LockByte(fd, key, F_WRLCK, true) != 0) return 0;
  guard.lock();
  ++s.holds[key];
  return key;
}

void ReleaseWriterLock(uint64_t key) {
  if (key == 0) return;
  LockState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  // A child made by fork() while its parent held locks must not release the parent's.
  if (s.pid != ThisProcess()) return;
  auto held = s.holds.find(key);
  if (held == s.holds.end()) return;
  if (--held->second > 0) return;
  s.holds.erase(held);
  LockByte(s.fd, key, F_UNLCK, false);  // Ignore error: the lock goes with the descriptor anyway
}

}  // namespace platform

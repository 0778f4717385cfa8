// Starting programs, the instance lock and waiting for folder changes.
#include "framework/platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/platform/clock.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/paths.h"
#include "framework/platform/program_lock.h"
#include "framework/platform/text.h"

extern char** environ;

namespace platform {
namespace {

struct ProcessState {
  std::mutex mutex;
  // Folder name in capitals -> inotify descriptor watching it. The name is mapped to a host path
  // once, when the watch is made, not at every wait; spellings that differ in case share it.
  std::map<std::string, int> watches;
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// Host executable of a stored command line; "" when there is none.
std::string FindExecutable(std::string_view command_line) {
  std::string_view name = command_line;
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // A path stored in quotes, as Windows command lines quote paths with blanks.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  std::string path = HostPath(name);
  if (IsExecutableFile(path)) return path;
  if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".exe")) {
    path = HostPath(name.substr(0, name.size() - 4));
    if (IsExecutableFile(path)) return path;
  }
  return "";
}

// In the started grandchild, after fork: only async-signal-safe calls.
[[noreturn]] void ExecChild(const char* path, char* const argv[], char* const envp[], int report) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    sigaction(signal_number, &standard, nullptr);  // Ignore error: SIGKILL and SIGSTOP refuse
  // No descriptor of ours (held file locks above all) may live on in the started program.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(path, argv, envp);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

bool StartProgram(std::string_view command_line, int show_state) {
  std::string path = FindExecutable(command_line);
  if (path.empty()) return false;

  // Everything the children need is built before fork(): after it only async-signal-safe calls.
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    if (std::string_view(*entry).substr(0, 15) != "ZUN_SHOW_STATE=")
      environment.emplace_back(*entry);
  environment.push_back("ZUN_SHOW_STATE=" + std::to_string(show_state));
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string argv0 = path;
  char* argv[] = {argv0.data(), nullptr};

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // Two forks: the middle child ends at once and is reaped here, so the started program belongs
  // to init, never becomes our zombie, and lives in a session of its own.
  pid_t middle = fork();
  if (middle < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (middle == 0) {
    close(report[0]);
    setsid();
    pid_t started = fork();
    if (started == 0) ExecChild(path.c_str(), argv, envp.data(), report[1]);
    _exit(started < 0 ? 1 : 0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without a word when execve succeeds; an errno arrives when it fails.
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

int StartShowState() {
  const char* value = getenv("ZUN_SHOW_STATE");
  if (value == nullptr) return 0;
  double number = RoundHalfEven(LeadingNumber(value));
  if (number < -1e9 || number > 1e9) return 0;
  return static_cast<int>(number);
}

bool HoldInstanceLock(std::string_view name) {
  return TakeProgramLock(name).outcome == LockOutcome::kTaken;
}

namespace {

// The inotify descriptor that watches a folder, made at the first wait for it; -1 when the
// folder cannot be watched.
int FolderWatch(std::string_view folder) {
  ProcessState& s = State();
  const std::string key = UpperCase(folder);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.watches.find(key);
    if (found != s.watches.end()) return found->second;
  }
  const std::string path = folder.empty() ? std::string() : HostPath(folder);
  if (path.empty()) return -1;
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // A written file counts once its writer has closed it, not at each of its writes: a waiter
  // woken by the write itself would find the file still held by its writer.
  if (fd >= 0 && inotify_add_watch(fd, path.c_str(),
                                   IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                       IN_MOVED_FROM | IN_MOVE_SELF) < 0) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) return -1;
  // The descriptor is kept, so changes between two waits are seen by the second.
  std::lock_guard<std::mutex> lock(s.mutex);
  auto [kept, added] = s.watches.emplace(key, fd);
  if (!added) close(fd);  // another thread made one meanwhile
  return kept->second;
}

// Reads every pending event of a watch: one wake-up answers every change so far. A folder that
// was removed (or moved) ends its watch; the next wait watches what the name holds then.
void DrainFolderWatch(std::string_view folder, int fd) {
  alignas(struct inotify_event) char events[4096];
  bool watch_ended = false;
  // A read returns as many whole events as fit; with room left for the largest one, there was
  // no more, and the read that would say so is saved.
  constexpr ssize_t kLargestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;
  ssize_t got;
  while ((got = read(fd, events, sizeof events)) > 0) {
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
      if ((event->mask & (IN_IGNORED | IN_MOVE_SELF)) != 0) watch_ended = true;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
    if (got + kLargestEvent <= static_cast<ssize_t>(sizeof events)) break;
  }
  if (watch_ended) {
    ProcessState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.watches.find(UpperCase(folder));
    if (found != s.watches.end() && found->second == fd) s.watches.erase(found);
    close(fd);
  }
}

}  // namespace

bool WaitForFolderChange(std::string_view folder, int timeout_milliseconds) {
  return WaitForFolderOrSocket(folder, -1, false, timeout_milliseconds).folder_changed;
}

FolderOrSocket WaitForFolderOrSocket(std::string_view folder, int socket, bool want_write,
                                     int timeout_milliseconds, bool leave_changes) {
  FolderOrSocket result;
  const int fd = FolderWatch(folder);
  if (fd < 0 && socket < 0) {
    SleepMilliseconds(timeout_milliseconds);  // nothing to watch: the wait is the timeout
    return result;
  }
  struct pollfd watches[2] = {{fd, POLLIN, 0},
                              {socket, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0}};
  int64_t deadline = MonotonicNanoseconds() + int64_t{timeout_milliseconds} * 1000000;
  int ready;
  for (;;) {
    int64_t left = (deadline - MonotonicNanoseconds()) / 1000000;
    // A negative descriptor is passed over by poll.
    ready = poll(watches, 2, left > 0 ? static_cast<int>(left) : 0);
    if (ready >= 0 || errno != EINTR) break;
  }
  if (ready <= 0) return result;
  // A socket that failed or hung up counts as readable: its reader finds out what happened.
  result.socket_readable = (watches[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
  result.socket_writable = (watches[1].revents & POLLOUT) != 0;
  if ((watches[0].revents & POLLIN) != 0) {
    result.folder_changed = true;
    if (!leave_changes) DrainFolderWatch(folder, fd);
  }
  return result;
}

int64_t EpochMicroseconds() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace platform

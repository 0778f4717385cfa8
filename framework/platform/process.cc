// Starting programs, the instance lock and waiting for folder changes.
#include "framework/platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
  return StartWatchedProgram(command_line, show_state).started;
}

StartedProgram StartWatchedProgram(std::string_view command_line, int show_state) {
  StartedProgram program;
  std::string path = FindExecutable(command_line);
  if (path.empty()) return program;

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

  // report: the exec's errno; started: the started program's process id, from the middle child;
  // hold: keeps the middle child until that id is followed, so that the id cannot be reused.
  int report[2], started_id[2], hold[2];
  if (pipe2(report, O_CLOEXEC) != 0) return program;
  if (pipe2(started_id, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return program;
  }
  if (pipe2(hold, O_CLOEXEC) != 0) {
    for (int fd : {report[0], report[1], started_id[0], started_id[1]}) close(fd);
    return program;
  }
  // Two forks: the middle child ends at once and is reaped here, so the started program belongs
  // to init, never becomes our zombie, and lives in a session of its own.
  pid_t middle = fork();
  if (middle < 0) {
    for (int fd : {report[0], report[1], started_id[0], started_id[1], hold[0], hold[1]}) close(fd);
    return program;
  }
  if (middle == 0) {
    close(report[0]);
    close(started_id[0]);
    close(hold[1]);
    setsid();
    pid_t started = fork();
    if (started == 0) ExecChild(path.c_str(), argv, envp.data(), report[1]);
    ssize_t ignored = write(started_id[1], &started, sizeof started);
    (void)ignored;
    // Until the starter lets go: the started program, even ended, keeps its id while we live.
    char byte;
    while (read(hold[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(started < 0 ? 1 : 0);
  }
  close(report[1]);
  close(started_id[1]);
  close(hold[0]);
  pid_t started = -1;
  ssize_t got_id;
  do {
    got_id = read(started_id[0], &started, sizeof started);
  } while (got_id < 0 && errno == EINTR);
  close(started_id[0]);
  // A process descriptor follows it (the C library's pidfd_open is not declared for C++ here); a
  // system without them leaves the program unfollowed.
  if (got_id == static_cast<ssize_t>(sizeof started) && started > 0)
    program.watch = Descriptor(static_cast<int>(syscall(SYS_pidfd_open, started, 0)));
  close(hold[1]);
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
  program.started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
  if (!program.started) program.watch = Descriptor();
  return program;
}

bool ProgramEnded(const StartedProgram& program) {
  if (!program.watch.IsOpen()) return false;
  pollfd ended = {program.watch.get(), POLLIN, 0};
  int ready;
  do {
    ready = poll(&ended, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (ended.revents & POLLIN) != 0;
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

int64_t EpochMicroseconds() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace platform

// Starting programs: fork and exec, with only async-signal-safe calls in the child.
#include "framework/platform/children.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/descriptor.h"
#include "framework/platform/syscalls.h"

extern char** environ;

namespace platform {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The paths an exec tries in turn: the program itself, or with a PATH search each folder of PATH
// with the name after it, as execvp tries them.
std::vector<std::string> Candidates(const ChildSpec& spec) {
  const std::string& program = spec.argv[0];
  if (!spec.search_path || program.find('/') != std::string::npos) return {program};
  const char* path = getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> candidates;
  for (;;) {
    const size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    // An empty entry is the current folder.
    candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return candidates;
}

// In the child, after fork: only async-signal-safe calls. Never returns. `new_session`: the
// child makes its own session first (a detached program's middle child has made it already).
[[noreturn]] void ExecInChild(const ChildSpec& spec, bool new_session, char* const* paths,
                              char* const argv[], char* const envp[], int report) {
  if (new_session) setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    sigaction(signal_number, &standard, nullptr);  // Ignore error: SIGKILL and SIGSTOP refuse
  for (int target = 0; target < 3; ++target) {
    const int from = spec.standard[target];
    if (from < 0) continue;
    // dup2 onto itself keeps the close-on-exec flag, which must go.
    if (from == target ? fcntl(target, F_SETFD, 0) != 0 : dup2(from, target) < 0) {
      const int error = errno;
      const ssize_t ignored = write(report, &error, sizeof error);
      (void)ignored;
      _exit(127);
    }
  }
  // No descriptor of ours (held file locks above all) may live on in the started program.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // The first failure that says more than "not here" is the one reported, as execvp does.
  int error = ENOENT;
  for (char* const* path = paths; *path != nullptr; ++path) {
    execve(*path, argv, envp);
    if (errno != ENOENT && errno != ENOTDIR) {
      error = errno;
      if (errno != EACCES) break;
    }
  }
  const ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

void Reap(pid_t pid) {
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

StartedChild StartChild(const ChildSpec& spec) {
  StartedChild result;
  if (spec.argv.empty() || spec.argv[0].empty()) {
    result.error = ENOENT;
    return result;
  }
  // Everything the child needs is made before fork(): after it only async-signal-safe calls.
  std::vector<std::string> paths = Candidates(spec);
  std::vector<std::string> words = spec.argv;
  std::vector<std::string> environment = spec.environment;
  if (!spec.own_environment) {
    environment.clear();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
      environment.emplace_back(*entry);
  }
  const std::vector<char*> path_pointers = Pointers(paths);
  const std::vector<char*> argv = Pointers(words);
  const std::vector<char*> envp = Pointers(environment);

  // The report pipe closes without a word when the exec succeeds; an errno arrives when it fails.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    result.error = errno;
    return result;
  }
  Descriptor report_read(ends[0]);
  Descriptor report_write(ends[1]);
  // With a watch, the middle child sends the started program's id and then waits until the hold
  // pipe closes, so that the id stays the program's while a process descriptor is opened on it.
  Descriptor id_read, id_write, hold_read, hold_write;
  if (spec.detached && spec.watch) {
    int id_ends[2], hold_ends[2];
    if (pipe2(id_ends, O_CLOEXEC) != 0) {
      result.error = errno;
      return result;
    }
    id_read = Descriptor(id_ends[0]);
    id_write = Descriptor(id_ends[1]);
    if (pipe2(hold_ends, O_CLOEXEC) != 0) {
      result.error = errno;
      return result;
    }
    hold_read = Descriptor(hold_ends[0]);
    hold_write = Descriptor(hold_ends[1]);
  }
  const pid_t pid = fork();
  if (pid < 0) {
    result.error = errno;
    return result;
  }
  if (pid == 0) {
    if (!spec.detached)
      ExecInChild(spec, spec.own_session, path_pointers.data(), argv.data(), envp.data(),
                  report_write.get());
    // The middle child: starts the program and ends at once, so that init adopts it.
    if (spec.own_session) setsid();
    if (hold_write.IsOpen()) close(hold_write.get());  // only the starter's copy keeps it open
    const pid_t started = fork();
    if (started == 0)
      ExecInChild(spec, false, path_pointers.data(), argv.data(), envp.data(), report_write.get());
    if (started < 0) {
      const int error = errno;
      const ssize_t ignored = write(report_write.get(), &error, sizeof error);
      (void)ignored;
    }
    if (id_write.IsOpen()) {
      const ssize_t ignored = write(id_write.get(), &started, sizeof started);
      (void)ignored;
      char byte;
      while (read(hold_read.get(), &byte, 1) < 0 && errno == EINTR) {
      }
    }
    _exit(0);
  }
  report_write.Close();  // Ignore error: only the child's copy is written
  if (id_read.IsOpen()) {
    id_write.Close();   // Ignore error: only the middle child's copy is written
    hold_read.Close();  // Ignore error: only the middle child reads it
    pid_t started = -1;
    ssize_t got_id;
    do {
      got_id = sys::Read(id_read.get(), &started, sizeof started);
    } while (got_id < 0 && errno == EINTR);
    // The C library's pidfd_open is not declared for C++ here; a system without process
    // descriptors leaves the program unfollowed.
    if (got_id == static_cast<ssize_t>(sizeof started) && started > 0)
      result.watch = Descriptor(static_cast<int>(syscall(SYS_pidfd_open, started, 0)));
    hold_write.Close();  // Ignore error: lets the middle child end
  }
  if (spec.detached) Reap(pid);
  int error = 0;
  ssize_t got;
  do {
    got = sys::Read(report_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got != 0) {
    if (!spec.detached) Reap(pid);
    result.error = got == static_cast<ssize_t>(sizeof error) ? error : EIO;
    result.watch = Descriptor();
    return result;
  }
  result.started = true;
  result.pid = spec.detached ? -1 : static_cast<int>(pid);
  return result;
}

Result StartResult(const StartedChild& child, std::string_view path) {
  if (child.started) return Succeeded();
  return Failed(Step::kStart, child.error != 0 ? child.error : EIO, path);
}

}  // namespace platform

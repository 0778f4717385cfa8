// Starting stored command lines, the show state, the instance lock and the wall clock.
#include "framework/platform/process.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "framework/platform/children.h"
#include "framework/platform/clock.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/paths.h"
#include "framework/platform/program_lock.h"
#include "framework/platform/text.h"

extern char** environ;

namespace platform {
namespace {

// Why the file at a host path cannot be executed, as execve would say it; 0 when it can be.
int NotExecutable(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EACCES;  // execve refuses a folder or a device so
  if (access(path.c_str(), X_OK) != 0) return errno;
  return 0;
}

// The executable of a stored command line: the Windows name it was found under (as stored,
// without blanks and quotes around it), its host path, and why there is none.
struct Executable {
  std::string name;
  std::string host;  // "" when there is none
  Result result;
};

Executable FindExecutable(std::string_view command_line) {
  std::string_view name = command_line;
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // A path stored in quotes, as Windows command lines quote paths with blanks.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  Executable found;
  found.name = std::string(name);
  found.host = HostPath(name);
  int error = NotExecutable(found.host);
  if (error != 0 && name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".exe")) {
    std::string bare = HostPath(name.substr(0, name.size() - 4));
    const int bare_error = NotExecutable(bare);
    if (bare_error == 0) found.host = std::move(bare);
    // The reason that says more than "not here" is the one told, as execvp tells it.
    if (bare_error == 0 || error == ENOENT || error == ENOTDIR) error = bare_error;
  }
  if (error != 0) {
    found.host.clear();
    found.result = Failed(Step::kStart, error, found.name);
  }
  return found;
}

}  // namespace

Result StartProgram(std::string_view command_line, int show_state) {
  return std::move(StartWatchedProgram(command_line, show_state).result);
}

StartedProgram StartWatchedProgram(std::string_view command_line, int show_state) {
  StartedProgram program;
  Executable executable = FindExecutable(command_line);
  if (!executable.result.ok()) {
    program.result = std::move(executable.result);
    return program;
  }

  ChildSpec spec;
  spec.argv = {executable.host};
  spec.own_environment = true;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    if (std::string_view(*entry).substr(0, 15) != "ZUN_SHOW_STATE=")
      spec.environment.emplace_back(*entry);
  spec.environment.push_back("ZUN_SHOW_STATE=" + std::to_string(show_state));
  // Detached through a middle child: the program belongs to init, never becomes our zombie, and
  // lives in a session of its own; a process descriptor follows it.
  spec.own_session = true;
  spec.detached = true;
  spec.watch = true;
  StartedChild child = StartChild(spec);
  // An exec that failed after the checks above (a file that is no program the system can run)
  // reports its errno through StartChild.
  program.result = StartResult(child, executable.name);
  program.watch = std::move(child.watch);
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

// Starting stored command lines, the show state, the instance lock and the wall clock.
#include "framework/platform/process.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "framework/platform/children.h"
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

}  // namespace

bool StartProgram(std::string_view command_line, int show_state) {
  return StartWatchedProgram(command_line, show_state).started;
}

StartedProgram StartWatchedProgram(std::string_view command_line, int show_state) {
  StartedProgram program;
  std::string path = FindExecutable(command_line);
  if (path.empty()) return program;

  ChildSpec spec;
  spec.argv = {path};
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
  program.started = child.started;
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

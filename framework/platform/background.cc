// Background programs and helper programs, both started by StartChild, and user units.
#include "framework/platform/background.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/platform/children.h"
#include "framework/platform/descriptor.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/syscalls.h"

namespace platform {
namespace {

// Folds a wait status into one number: the exit code, 128 plus the signal for a killed process
// (SIGTERM gives 143), and -1 for anything else.
int ExitStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

}  // namespace

BackgroundProgram StartInBackground(const std::string& executable,
                                    const std::vector<std::string>& arguments,
                                    const std::string& output) {
  // Both descriptors are opened close-on-exec; they reach the program only as its standard input,
  // output and error through the ChildSpec.
  const Descriptor null_in(sys::Open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null_in.IsOpen()) return {FailedNow(Step::kOpen, "/dev/null")};
  const Descriptor out(
      sys::Open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out.IsOpen()) return {FailedNow(Step::kCreate, output)};
  ChildSpec spec;
  spec.argv = {executable};
  spec.argv.insert(spec.argv.end(), arguments.begin(), arguments.end());
  spec.standard[0] = null_in.get();
  spec.standard[1] = out.get();
  spec.standard[2] = out.get();
  spec.own_session = true;
  const StartedChild child = StartChild(spec);
  // The pid stays -1 unless the child was started, so callers can test it alone.
  return {StartResult(child, executable), child.started ? child.pid : -1};
}

bool BackgroundProgramEnded(int pid, int* status) {
  int raw = 0;
  // WNOHANG makes this a poll: a result of 0 means the program is still running.
  const pid_t result = waitpid(pid, &raw, WNOHANG);
  if (result == 0) return false;
  // Any other result, including -1 for a pid that is not our child, counts as ended; `status` is
  // set only when this call reaped it.
  if (result == pid && status != nullptr) *status = ExitStatus(raw);
  return true;  // ended now, or not a child of ours (reaped before)
}

bool SignalProcess(int pid, StopSignal signal) {
  // kill with 0 or a negative pid would signal a process group or every process, so such pids are
  // refused.
  if (pid <= 0) return false;
  return sys::Kill(pid, signal == StopSignal::kKill ? SIGKILL : SIGTERM) == 0;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  // Cleared first, so every early return leaves `output` empty.
  if (output != nullptr) output->clear();
  if (argv.empty()) return -1;
  const Descriptor null_in(sys::Open("/dev/null", O_RDONLY | O_CLOEXEC));
  int ends[2];
  if (!null_in.IsOpen() || pipe2(ends, O_CLOEXEC) != 0) return -1;
  const Descriptor from_child(ends[0]);
  Descriptor to_parent(ends[1]);
  ChildSpec spec;
  spec.argv = argv;
  spec.search_path = true;
  spec.standard[0] = null_in.get();
  spec.standard[1] = to_parent.get();
  spec.standard[2] = to_parent.get();
  const StartedChild child = StartChild(spec);
  // Only the child's copy of the pipe's writing end is left: its end ends the reading.
  to_parent.Close();  // Ignore error: nothing was written through this copy
  if (!child.started) return -1;
  std::string text;
  char buffer[4096];
  ssize_t got;
  // Reads until end of file or a real error; EINTR just retries.
  while ((got = sys::Read(from_child.get(), buffer, sizeof buffer)) > 0 ||
         (got < 0 && errno == EINTR)) {
    if (got > 0) text.append(buffer, static_cast<size_t>(got));
  }
  if (output != nullptr) *output = text;
  int raw = 0;
  // The child is reaped even when reading stopped early, retrying on EINTR.
  while (waitpid(child.pid, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Unlike ExitStatus, a program killed by a signal gives -1 here.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool UserServiceManagerRunning() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // A missing or relative runtime folder means no manager is looked for.
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat st;
  const std::string socket = std::string(runtime) + "/systemd/private";
  // The path must be a socket; a plain file there does not count.
  return sys::Stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool WriteUserUnitDropIn(std::string_view unit, std::string_view name, std::string_view content,
                         bool* changed) {
  *changed = false;
  const char* config = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  std::string folder;
  // Relative values of either variable are passed over; with neither one absolute there is no
  // folder to write in.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return false;
  }
  folder += "/systemd/user/" + std::string(unit) + ".d";
  const std::string path = folder + "/" + std::string(name);
  std::string now;
  // Content already in place returns true with `changed` false, without touching the folder.
  if (ReadWholeHostFile(path, &now) && now == content) return true;
  if (!internal::MakeFolders(folder)) return false;
  // Written whole under a new name and renamed over the old, so the manager never reads half.
  const std::string staging = path + ".new";
  Descriptor file(
      sys::Open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.IsOpen()) return false;
  // A short write counts as a failure.
  const bool written = sys::Write(file.get(), content.data(), content.size()) ==
                       static_cast<ssize_t>(content.size());
  // On any failure the staging file is removed, so no .new file is left beside the drop-in.
  if (!file.Close() || !written || sys::Rename(staging.c_str(), path.c_str(), 0) != 0) {
    sys::Unlink(staging.c_str());  // Ignore error
    return false;
  }
  *changed = true;
  return true;
}

}  // namespace platform

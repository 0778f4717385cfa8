// Background programs through fork and exec; helper programs through posix_spawn.
#include "framework/platform/background.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/platform/queue_files.h"
#include "framework/platform/syscalls.h"

extern char** environ;

namespace platform {
namespace {

int ExitStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

std::vector<char*> ArgumentVector(std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Makes a folder and its missing parents, each private to the user; true when it is there.
bool MakeFolders(const std::string& path) {
  struct stat st;
  if (sys::Stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  return sys::Mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

int StartInBackground(const std::string& executable, const std::vector<std::string>& arguments,
                      const std::string& output) {
  // Everything the child needs is made before fork(): after it only async-signal-safe calls.
  std::vector<std::string> words = {executable};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = ArgumentVector(words);
  const int null_in = sys::Open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out =
      sys::Open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  int report[2] = {-1, -1};
  if (null_in < 0 || out < 0 || pipe2(report, O_CLOEXEC) != 0) {
    if (null_in >= 0) sys::Close(null_in);
    if (out >= 0) sys::Close(out);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      sigaction(signal_number, &standard, nullptr);  // Ignore error: SIGKILL and SIGSTOP refuse
    }
    dup2(null_in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // No descriptor of ours (held file locks above all) may live on in the started program.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execv(argv[0], argv.data());
    const int error = errno;
    const ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  sys::Close(null_in);
  sys::Close(out);
  sys::Close(report[1]);
  // The pipe closes without a word when exec succeeds; an errno arrives when it fails.
  int error = 0;
  ssize_t got = -1;
  if (pid > 0) {
    do {
      got = sys::Read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
  }
  sys::Close(report[0]);
  if (pid > 0 && got != 0) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid > 0 ? static_cast<int>(pid) : -1;
}

bool BackgroundProgramEnded(int pid, int* status) {
  int raw = 0;
  const pid_t result = waitpid(pid, &raw, WNOHANG);
  if (result == 0) return false;
  if (result == pid && status != nullptr) *status = ExitStatus(raw);
  return true;  // ended now, or not a child of ours (reaped before)
}

bool SignalProcess(int pid, StopSignal signal) {
  if (pid <= 0) return false;
  return sys::Kill(pid, signal == StopSignal::kKill ? SIGKILL : SIGTERM) == 0;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  if (argv.empty()) return -1;
  std::vector<std::string> words = argv;
  std::vector<char*> args = ArgumentVector(words);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  sys::Close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t got;
  while (spawned == 0 && ((got = sys::Read(pipe_fds[0], buffer, sizeof buffer)) > 0 ||
                          (got < 0 && errno == EINTR))) {
    if (got > 0) text.append(buffer, static_cast<size_t>(got));
  }
  sys::Close(pipe_fds[0]);
  if (output != nullptr) *output = text;
  if (spawned != 0) return -1;
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool UserServiceManagerRunning() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat st;
  const std::string socket = std::string(runtime) + "/systemd/private";
  return sys::Stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool WriteUserUnitDropIn(std::string_view unit, std::string_view name, std::string_view content,
                         bool* changed) {
  *changed = false;
  const char* config = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  std::string folder;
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
  if (ReadWholeHostFile(path, &now) && now == content) return true;
  if (!MakeFolders(folder)) return false;
  // Written whole under a new name and renamed over the old, so the manager never reads half.
  const std::string staging = path + ".new";
  const int fd =
      sys::Open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written =
      sys::Write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  if (sys::Close(fd) != 0 || !written || sys::Rename(staging.c_str(), path.c_str(), 0) != 0) {
    sys::Unlink(staging.c_str());  // Ignore error
    return false;
  }
  *changed = true;
  return true;
}

}  // namespace platform

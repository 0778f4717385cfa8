#include "tools/router/test_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testproc {
namespace {

std::string ScratchFile(const char* tag) {
  static int counter = 0;
  return std::filesystem::temp_directory_path().string() + "/testproc-" + std::to_string(getpid()) +
         "-" + std::to_string(++counter) + "-" + tag;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Starts a program with stdin, stdout and stderr from the given host files ("" leaves one
// alone); returns its process id, or -1.
int Spawn(const std::vector<std::string>& argv, const std::string& stdin_path,
          const std::string& stdout_path, const std::string& stderr_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdin_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  }
  const std::string* outputs[] = {&stdout_path, &stderr_path};
  for (int fd = 1; fd <= 2; ++fd) {
    const std::string& path = *outputs[fd - 1];
    if (path.empty()) continue;
    posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int result = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

}  // namespace

std::string Install(const std::string& source, const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/" + std::filesystem::path(source).filename().string();
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

int Start(const std::vector<std::string>& argv, const std::string& stdout_path,
          const std::string& stderr_path) {
  return Spawn(argv, "", stdout_path, stderr_path);
}

int Run(const std::vector<std::string>& argv, std::string* output, const std::string& input,
        std::string* errors) {
  const std::string in_path = ScratchFile("in");
  const std::string out_path = ScratchFile("out");
  const std::string err_path = ScratchFile("err");
  { std::ofstream(in_path, std::ios::binary) << input; }
  int status = -1;
  const int pid = Spawn(argv, in_path, out_path, err_path);
  int raw = 0;
  if (pid > 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) status = WEXITSTATUS(raw);
  if (output != nullptr) *output = ReadFile(out_path);
  if (errors != nullptr) *errors = ReadFile(err_path);
  std::filesystem::remove(in_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return status;
}

bool HasEnded(int pid, int* status) {
  int raw = 0;
  const int result = waitpid(pid, &raw, WNOHANG);
  if (result < 0) return true;  // not (or no longer) a child: reaped before
  if (result != pid) return false;
  if (status != nullptr) {
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  return true;
}

void Signal(int pid, int signal_number) {
  kill(pid, signal_number);
}

int Stop(int pid, int grace_ms) {
  if (pid <= 0) return -1;
  int status = -1;
  kill(pid, SIGTERM);
  for (int waited = 0; waited < grace_ms; waited += 5) {
    if (HasEnded(pid, &status)) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  int raw = 0;
  waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace testproc

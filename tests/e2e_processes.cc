#include "tests/e2e_processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

extern char** environ;

namespace e2e {
namespace {

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// posix_spawn has no working folder of its own: the child takes the parent's at the moment.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

}  // namespace

Processes::Processes() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

Processes::~Processes() {
  for (pid_t pid : started_) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // Grandchildren that were handed to the test: end them by id as well.
  for (pid_t pid; (pid = Find("")) > 0;) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

pid_t Processes::Start(const std::string& program, const std::vector<std::string>& args,
                       const std::string& folder) {
  std::vector<char*> argv = Argv(program, args);
  InFolder in_folder(folder);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  started_.push_back(pid);
  return pid;
}

std::string Processes::Run(const std::string& program, const std::vector<std::string>& args,
                           const std::string& folder) {
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv = Argv(program, args);
  pid_t pid = -1;
  int spawned;
  {
    InFolder in_folder(folder);
    spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    waitpid(pid, nullptr, 0);
  }
  close(out[0]);
  return output;
}

pid_t Processes::Find(const std::string& program) {
  const pid_t self = getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const pid_t pid = std::stoi(name);
    // Only the test's own children: those it started and the orphans handed to it.
    std::string stat;
    if (FILE* file = fopen(("/proc/" + name + "/stat").c_str(), "r")) {
      char buffer[512];
      stat.assign(buffer, fread(buffer, 1, sizeof buffer, file));
      fclose(file);
    }
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (sscanf(stat.c_str() + paren + 1, " %c %d", &state, &parent) != 2) continue;
    if (parent != self || state == 'Z') continue;
    if (!program.empty()) {
      const auto exe = std::filesystem::read_symlink("/proc/" + name + "/exe", error);
      if (error || exe != std::filesystem::path(program)) continue;
    }
    if (std::find(started_.begin(), started_.end(), pid) != started_.end() && program.empty()) {
      continue;
    }
    return pid;
  }
  return -1;
}

void Processes::RequestTermination(pid_t pid) {
  if (pid > 0) kill(pid, SIGTERM);
}

bool Processes::Ended(pid_t pid) {
  if (pid <= 0) return true;
  int status = 0;
  const pid_t result = waitpid(pid, &status, WNOHANG);
  if (result == pid) {
    started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end());
    return true;
  }
  return result < 0;
}

}  // namespace e2e

/*
 * Keeps track of the processes a test starts, finds its child processes by program, and ends them
 * all when the object goes away. The constructor makes the test a child subreaper, so that
 * grandchildren whose parents end are re-parented to the test, where Find can see them by parent
 * id. Find scans /proc for live children of this process, optionally matching the executable. The
 * destructor kills the started processes, then every other child Find turns up, and then reaps the
 * zombies.
 */
#include "tests/e2e_processes.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/child_process.h"

namespace e2e {
Processes::Processes() {
  // Without this, orphaned grandchildren would go to init, and Find could neither see them nor end
  // them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

Processes::~Processes() {
  for (pid_t pid : started_) child::Kill(pid);
  // Grandchildren that were handed to the test: end them by id as well.
  for (pid_t pid; (pid = Find("")) > 0;) child::Kill(pid);
  // The reaping does not block, so it takes only children that have already ended.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

pid_t Processes::Start(const std::string& program, const std::vector<std::string>& args,
                       const std::string& folder) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = child::Start(argv, folder);
  if (pid > 0) started_.push_back(pid);
  return pid;
}

std::string Processes::Run(const std::string& program, const std::vector<std::string>& args,
                           const std::string& folder) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  child::RunOptions options;
  options.folder = folder;
  const child::Result result = child::Run(argv, options);
  std::cerr << result.err;  // what it says of itself belongs in the test's log
  return result.out;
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
    // The command name in parentheses may itself hold spaces or ')', so the state and parent id
    // are read after the last ')'.
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (sscanf(stat.c_str() + paren + 1, " %c %d", &state, &parent) != 2) continue;
    // Zombies are skipped, so a child that has ended but is not yet reaped is not found.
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
  if (!child::HasEnded(pid)) return false;
  // Forgetting the id keeps the destructor from killing a process that later reuses it.
  started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end());
  return true;
}

}  // namespace e2e

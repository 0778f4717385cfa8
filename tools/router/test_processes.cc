/*
 * Wraps the child-process support for the multi-process test and benchmark: Install copies an
 * executable into a folder, while Start, Run, HasEnded and Stop hand their work to child, with Run
 * turning child's result into an exit status plus optional output strings.
 */
#include "tools/router/test_processes.h"

#include <signal.h>

#include <filesystem>

#include "tests/support/child_process.h"

namespace testproc {

std::string Install(const std::string& source, const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/" + std::filesystem::path(source).filename().string();
  // Overwriting lets a second install into the same folder replace the earlier copy instead of
  // throwing.
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

int Start(const std::vector<std::string>& argv, const std::string& stdout_path,
          const std::string& stderr_path) {
  return child::Start(argv, "", stdout_path, stderr_path);
}

int Run(const std::vector<std::string>& argv, std::string* output, const std::string& input,
        std::string* errors) {
  child::RunOptions options;
  options.input = input;
  child::Result result = child::Run(argv, options);
  // A null pointer means the caller does not want that stream, so it is dropped.
  if (output != nullptr) *output = std::move(result.out);
  if (errors != nullptr) *errors = std::move(result.err);
  return result.status;
}

bool HasEnded(int pid, int* status) {
  return child::HasEnded(pid, status);
}

void Signal(int pid, int signal_number) {
  kill(pid, signal_number);
}

int Stop(int pid, int grace_ms) {
  return child::Stop(pid, grace_ms);
}

}  // namespace testproc

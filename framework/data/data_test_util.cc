#include "framework/data/data_test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "framework/data/data.h"
#include "framework/platform/paths.h"

namespace datatest {

void WriteFile(const std::string& windows_name, const std::string& bytes) {
  std::ofstream out(platform::HostPath(windows_name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& windows_name) {
  std::ifstream in(platform::HostPath(windows_name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Exists(const std::string& windows_name) {
  return std::ifstream(platform::HostPath(windows_name)).good();
}

std::vector<std::string> LogTexts() {
  std::string log = ReadFile(platform::ProgramFolder() + "\\Database_IO.log");
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    size_t bar = line.find("| ");
    texts.push_back(bar == std::string::npos ? line : line.substr(bar + 2));
    start = end + 2;
  }
  return texts;
}

void StartLog() {
  Data::InitDatabankAccess();
  Data::StartDatabankLog(false);
}

int Spawn(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  return pid;
}

int Join(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace datatest

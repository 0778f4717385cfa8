#include "framework/data/data_test_util.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/data/data.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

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

Texts LogTexts() {
  std::string log = ReadFile(platform::ProgramFolder() + "\\Database_IO.log");
  Texts texts;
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

bool LogShowsWaiting() {
  for (const std::string& text : LogTexts())
    if (text.find("Waiting...") != std::string::npos) return true;
  return false;
}

void StartLog() {
  Data::InitDatabankAccess();
  Data::StartDatabankLog(false);
}

int SpawnSwapHolder(const std::string& swap) {
  WriteFile(swap, "");
  return child::Fork([swap] {
    testenv::WaitFor(LogShowsWaiting);
    std::filesystem::remove(platform::HostPath(swap));
  });
}

}  // namespace datatest

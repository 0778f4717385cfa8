/*
 * Test helpers that reach databank files by their Windows names through the platform's host paths,
 * read the program folder's activity log, and fork a second process that holds a swap file.
 * SpawnSwapHolder relies on LogShowsWaiting, which scans the whole log, so StartLog has to run
 * first, or an older "Waiting..." line would let the child delete the swap at once.
 */
#include "framework/data/data_test_util.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/data/data.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/log_texts.h"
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
  return testenv::LogRecordTexts(platform::ProgramFolder() + "\\Database_IO.log");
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
  // The empty swap file exists before the fork returns, so this program finds it from its first
  // attempt.
  WriteFile(swap, "");
  // The child only polls the log and removes the file; the pid goes back to the test, which waits
  // for it.
  return child::Fork([swap] {
    testenv::WaitFor(LogShowsWaiting);
    std::filesystem::remove(platform::HostPath(swap));
  });
}

}  // namespace datatest

/*
 * Maps Windows names under ZUN_ROOT to host paths, reads and writes those files whole, and paces
 * WaitFor's checks.
 */
#include "tests/support/test_env.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/platform/text.h"

namespace testenv {

std::string Root() {
  const char* root = std::getenv("ZUN_ROOT");
  // With ZUN_ROOT unset, the root is "", so Host gives paths under "/".
  return root ? root : "";
}

std::string Host(const std::string& windows_name) {
  // "C:\a\b" -> <root>/c/a/b
  std::string host = Root() + "/";
  // Needs at least a drive letter and a colon. The letter is lowercased, and substr(2) keeps the
  // rest, backslashes and all, for the loop below.
  host += static_cast<char>(std::tolower(static_cast<unsigned char>(windows_name[0])));
  std::string rest = windows_name.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  // Windows names are Windows-1252; host names are UTF-8.
  return host + platform::Cp1252ToUtf8(rest);
}

std::string ReadHostFile(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteHostFile(const std::string& host_path, const std::string& bytes) {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::map<std::string, std::string> RootFiles() {
  std::map<std::string, std::string> files;
  // Without an error_code, the iterator throws when the root is missing.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Root()))
    if (entry.is_regular_file()) files[entry.path().string()] = ReadHostFile(entry.path().string());
  return files;
}

long long NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PauseBeforeCheck(int round) {
  // Rounds 0 to 5 pause 1, 2, 4, 8, 16 and 32 ms; round 6 and later pause 50 ms.
  const int milliseconds = round < 6 ? 1 << round : 50;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 50)));
}

}  // namespace testenv

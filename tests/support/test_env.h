// Hermetic test surroundings: every test process runs in its own temporary ZUN_ROOT, with its
// program folder at "C:\Program" and TEMP at "C:\Temp" (both created), and works from the
// program folder.
#pragma once
#include <map>
#include <string>

namespace testenv {

// Host path of the temporary ZUN_ROOT.
std::string Root();
// Host path of a Windows name inside the test root (no case folding: names as written), its
// Windows-1252 letters in UTF-8 as the path layer writes them.
std::string Host(const std::string& windows_name);
// Whole file as bytes; "" when missing.
std::string ReadHostFile(const std::string& host_path);
void WriteHostFile(const std::string& host_path, const std::string& bytes);
// Every file below the test root (host path) with its bytes, to see that nothing was written.
std::map<std::string, std::string> RootFiles();
// Waits until a condition holds or the timeout passes; true when it held.
template <typename Condition>
bool WaitFor(Condition condition, int timeout_ms = 10000);
void SleepBriefly();

template <typename Condition>
bool WaitFor(Condition condition, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 5) {
    if (condition()) return true;
    SleepBriefly();
  }
  return condition();
}

}  // namespace testenv

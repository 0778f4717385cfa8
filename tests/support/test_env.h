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
// How long WaitFor waits unless told otherwise, in milliseconds of real time: far beyond what any
// condition of the tests takes on a quiet machine, so that a loaded one (CI's two cores running
// two tests at once beside other work) still passes. Only a failing wait takes this long.
inline constexpr int kWaitMilliseconds = 60000;
// Waits until a condition holds or `timeout_ms` milliseconds of real time pass (however long each
// check takes); true when it held. Checks again at growing intervals (see PauseBeforeCheck).
template <typename Condition>
bool WaitFor(Condition condition, int timeout_ms = kWaitMilliseconds);
// The monotonic clock in milliseconds.
long long NowMilliseconds();
// The pause before the next check of a condition (the first is `round` 0): 1 ms, doubling up to
// 50 ms, so that a quick condition is seen at once and one that runs a program does not keep a
// loaded machine busier still.
void PauseBeforeCheck(int round);

template <typename Condition>
bool WaitFor(Condition condition, int timeout_ms) {
  const long long end = NowMilliseconds() + timeout_ms;
  for (int round = 0; NowMilliseconds() < end; ++round) {
    if (condition()) return true;
    PauseBeforeCheck(round);
  }
  return condition();
}

}  // namespace testenv

// The STATUS databank: where it lives, its size guard, and "STATUS.log".
#include <cmath>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/hooks.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "framework/status/status_internal.h"

namespace STATUS {
namespace {

struct StatusState {
  std::string status_databank_path;
  bool status_log_on = false;
  bool size_guard_off = false;
  // A minute is ample for Upkeep to rewrite a databank of some 50 KiB, and for a program to
  // start on a busy machine.
  int wait_limit_seconds = 60;
  // Ten seconds of retries, a short pause apart, outlast any rewrite by another program.
  int registration_limit_seconds = 10;
  bool cache_local_id = false;
  std::string remembered_local_id;
};

StatusState& State() {
  static StatusState state;
  return state;
}

constexpr int64_t kTriggerBytes = 30720;  // more than this stops the program
constexpr int64_t kReleaseBytes = 51200;  // below this (and Upkeep done) lets it go on

constexpr char kGuardTitle[] = "ZUN STATUS subsystem";
constexpr char kGuardText[] =
    "The STATUS databank size has been determined to be too big (over 30k), which would "
    "otherwise cause this application to stop responding. \r\n\r\nThis application will now "
    "wait until the error is repaired and then resume loading.\r\n\r\nPress OK to begin.";

// Waits while Upkeep shrinks the databank: until it is below the release size and Upkeep no
// longer runs. The window's events are processed meanwhile. False when the bound was reached.
bool WaitForUpkeep(const std::string& path) {
  // The wait is bounded so that a databank Upkeep cannot shrink does not hold the program for
  // good.
  int64_t deadline = internal::DeadlineAfter(internal::WaitLimitSeconds());
  double check = 0;
  for (;;) {
    double clock = platform::SecondsSinceMidnight();
    if (std::fabs(clock - check) >= 1) {
      check = platform::RoundHalfEven(clock);
      internal::Log("Waiting...");
      // A length that cannot be read (-1) counts as small enough.
      if (platform::FileLength(path) < kReleaseBytes && !IsRunning("Upkeep")) return true;
    }
    if (platform::MonotonicNanoseconds() > deadline) return false;
    platform::ProcessPendingEvents();
    platform::SleepMilliseconds(5);
  }
}

void GuardSize(const std::string& databank) {
  // The file that Query and Set read and write under this name: a name without a folder lies in
  // the program's folder, not in the working folder.
  std::string path = Data::ResolveDatabankPath(databank);
  int64_t length = platform::FileLength(path);
  internal::Log("Databank size [" + (length < 0 ? std::string() : std::to_string(length)) + "]");
  // A length that cannot be read counts as too big.
  if (length >= 0 && length <= kTriggerBytes) return;
  platform::ShowWarning(kGuardTitle, kGuardText);
  internal::Log("Problem. Starting Upkeep program.");
  EnsureRunning("Upkeep", 6);
  if (WaitForUpkeep(path)) {
    internal::Log("Upkeep program finnished.");
  } else {
    internal::Log("Gave up waiting for Upkeep after " +
                  std::to_string(internal::WaitLimitSeconds()) + " seconds; going on.");
  }
}

}  // namespace

void LocateStatusDatabank() {
  StatusState& state = State();
  std::string path = internal::StatusPathFromMaster();
  state.status_databank_path = path;
  internal::Log("Located STATUS databank in [" + path + "]");
  if (!state.size_guard_off && IsInstalled("Upkeep")) GuardSize(path);
  internal::Log("");
}

void StartStatusLog(bool keepPrevious) {
  File::StartUsageLog("STATUS.log", keepPrevious);
  State().status_log_on = true;
}

std::string StatusDatabankPath() {
  return State().status_databank_path;
}

void SetSizeGuardOff(bool off) {
  State().size_guard_off = off;
}

void SetWaitLimitSeconds(int seconds) {
  State().wait_limit_seconds = seconds < 0 ? 0 : seconds;
}

void SetRegistrationLimitSeconds(int seconds) {
  State().registration_limit_seconds = seconds < 0 ? 0 : seconds;
}

void SetCacheLocalID(bool on) {
  State().cache_local_id = on;
}

namespace internal {

std::string StatusPathFromMaster() {
  std::string path = Data::Query(Data::master::kDatabank, Data::master::kStatus);
  if (path.empty()) {
    // The query above has made the databank store settle its temp dir.
    path = Data::TempDir() + "\\STATUS";
    Data::Set(Data::master::kDatabank, Data::master::kStatus, path);
  }
  return path;
}

std::string RunningLockName(const std::string& appName) {
  std::string status = State().status_databank_path;
  if (status.empty()) status = StatusPathFromMaster();
  // Letters in capitals, so that every spelling of the app name meets in one file; characters
  // that a file name cannot hold, or that would change the folder, are written as %XX.
  std::string name;
  for (char c : platform::UpperCase(platform::Trim(appName))) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
                 c == '_' || c == '(' || c == ')' || c == ',';
    if (plain) {
      name += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      name += '%';
      name += kHex[byte >> 4];
      name += kHex[byte & 15];
    }
  }
  return Data::ResolveDatabankPath(status) + "." + name + ".lock";
}

void Log(const std::string& text) {
  if (State().status_log_on) File::WriteUsageLog("STATUS.log", text);
}

void EnsureLocated() {
  if (State().status_databank_path.empty()) LocateStatusDatabank();
}

bool IsYes(const std::string& value) {
  return platform::UpperCase(platform::Trim(value)) == "YES";
}

int WaitLimitSeconds() {
  return State().wait_limit_seconds;
}
int RegistrationLimitSeconds() {
  return State().registration_limit_seconds;
}
int64_t DeadlineAfter(int seconds) {
  return platform::MonotonicNanoseconds() + static_cast<int64_t>(seconds) * 1'000'000'000;
}

bool CacheLocalIDOn() {
  return State().cache_local_id;
}
std::string& RememberedLocalID() {
  return State().remembered_local_id;
}

void ProcessEventsUntilClockLeaves(double second) {
  while (std::fabs(platform::SecondsSinceMidnight() - second) < 1) {
    platform::ProcessPendingEvents();
    platform::SleepMilliseconds(5);
  }
}

}  // namespace internal
}  // namespace STATUS

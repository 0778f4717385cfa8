// Running state of programs, and starting them from their registered path.
#include <cstdint>
#include <string>

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/process.h"
#include "framework/platform/program_lock.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "framework/status/status_internal.h"

namespace STATUS {
namespace {

std::string Read(const std::string& key) {
  return Data::Query(StatusDatabankPath(), key);
}
const char* TrueFalse(bool answer) {
  return answer ? "True" : "False";
}

// Whether the program registered as running still lives: it holds its running lock until it
// ends. A "Yes" left by a program that died is set to "No" under the lock's guard, so that a
// copy starting at that moment cannot have its fresh "Yes" overwritten. A lock that cannot be
// tested leaves the entry believed, as it was before there were locks.
bool StillRuns(const std::string& appName) {
  std::string lock = internal::RunningLockName(appName);
  platform::LockHolder holder = platform::ProbeProgramLock(lock);
  if (holder != platform::LockHolder::kNone) return true;
  bool alive = false;
  platform::WithProgramLockGuard(lock, [&](platform::LockHolder under_guard) {
    alive = under_guard == platform::LockHolder::kLive;
    if (alive) return;
    std::string key = appName + " running";
    Data::Decache(key);
    if (!internal::IsYes(Read(key))) return;
    Data::Set(StatusDatabankPath(), key, "No");
    internal::Log("Found [" + appName + "] registered as running without a live program; set it " +
                  "to not running");
  });
  return alive;
}

// Starts the app's registered path, as RunApplicationChecked says; `program` follows what it
// started.
LaunchResult StartApplication(const std::string& appName, int32_t windowState,
                              platform::StartedProgram& program) {
  internal::EnsureLocated();
  LaunchResult result;
  result.path = Read(appName + " path");
  // The stored path is started as it is, without a shell; an empty one starts nothing.
  if (result.path.empty()) {
    result.code = Launch::kNotInstalled;
  } else {
    program = platform::StartWatchedProgram(result.path, windowState);
    result.code = program.result.ok() ? Launch::kStarted : Launch::kNotStarted;
    result.start = program.result;
  }
  internal::Log("Running application [" + appName + "] (path is [" + result.path + "]) in state [" +
                std::to_string(windowState) + "]");
  return result;
}

}  // namespace

bool IsInstalled(const std::string& appName) {
  internal::EnsureLocated();
  bool installed = !platform::Trim(Read(appName + " path")).empty();
  internal::Log("Determined if [" + appName + "] is installed as [" + TrueFalse(installed) + "]");
  return installed;
}

bool IsRunning(const std::string& appName) {
  internal::EnsureLocated();
  bool running = internal::IsYes(Read(appName + " running")) && StillRuns(appName);
  internal::Log("Determined if [" + appName + "] is running as [" + TrueFalse(running) + "]");
  return running;
}

void RunApplication(const std::string& appName, int32_t windowState) {
  // Ignore error: RunApplication reports nothing
  static_cast<void>(RunApplicationChecked(appName, windowState));
}

LaunchResult RunApplicationChecked(const std::string& appName, int32_t windowState) {
  platform::StartedProgram ignored;  // not followed: RunApplication does not wait for it
  return StartApplication(appName, windowState, ignored);
}

void EnsureRunning(const std::string& appName, int32_t windowState) {
  // Ignore error: EnsureRunning reports nothing
  static_cast<void>(EnsureRunningChecked(appName, windowState));
}

LaunchResult EnsureRunningChecked(const std::string& appName, int32_t windowState) {
  internal::EnsureLocated();
  internal::Log("Supposed to make sure [" + appName + "] is running...");
  LaunchResult result;
  if (!IsInstalled(appName)) {
    internal::Log(" App not installed");
    return result;
  }
  if (!IsRunning(appName)) {
    internal::Log(" App found not to be running");
    platform::StartedProgram program;
    result = StartApplication(appName, windowState, program);
    if (result.code != Launch::kStarted) {
      // Nothing was started: no program will register, so there is nothing to wait for.
      internal::Log(" App could not be started, going on");
      return result;
    }
    if (!IsRunning(appName)) {
      internal::Log(" App not yet running, waiting...");
      // A program that was started but never registers would otherwise keep the caller
      // waiting for good.
      int64_t deadline = internal::DeadlineAfter(internal::WaitLimitSeconds());
      for (;;) {
        double second = platform::RoundHalfEven(platform::SecondsSinceMidnight());
        // The started program writes the entry; the next query must read the file.
        Data::Decache(appName + " running");
        internal::ProcessEventsUntilClockLeaves(second);
        if (IsRunning(appName)) break;
        if (platform::ProgramEnded(program)) {
          // It ended: it will not register. A copy that found another one running ends at once
          // too, and the app runs then.
          Data::Decache(appName + " running");
          if (IsRunning(appName)) break;
          internal::Log(" App ended without running, going on");
          result.code = Launch::kNotRunning;
          return result;
        }
        if (platform::MonotonicNanoseconds() > deadline) {
          internal::Log(" App still not running after " +
                        std::to_string(internal::WaitLimitSeconds()) + " seconds, going on");
          // The program was started but never registered: it does not run.
          result.code = Launch::kNotRunning;
          return result;
        }
      }
    }
  }
  internal::Log(" App now running!");
  result.code = Launch::kStarted;
  return result;
}

}  // namespace STATUS

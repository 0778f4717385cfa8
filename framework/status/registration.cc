// Registration of programs and their information in the STATUS databank, the local ID and the
// framework pulse.
#include <cstdint>
#include <limits>

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/paths.h"
#include "framework/platform/program_lock.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "framework/status/status_internal.h"

namespace STATUS {
namespace {

// Rounds of registration are a short pause apart and end at the registration limit, so that an
// unwritable STATUS databank cannot hang the program.
constexpr int kRegisterPauseMilliseconds = 100;

// The program file as the STATUS databank records it: folder, name without its ".exe" (any
// case), ".EXE". Other dots are part of the name: "zun-1.2" is recorded as "zun-1.2.EXE", which
// RunApplication finds again, where "zun-1.EXE" would name no program.
std::string ProgramPath() {
  std::string name = platform::ProgramFileName();
  if (name.size() > 4 && platform::UpperCase(name.substr(name.size() - 4)) == ".EXE") {
    name.erase(name.size() - 4);
  }
  std::string folder = platform::ProgramFolder();
  if (folder.empty() || folder.back() != '\\') folder += "\\";
  return folder + name + ".EXE";
}

std::string Read(const std::string& key) {
  return Data::Query(StatusDatabankPath(), key);
}
void Write(const std::string& key, const std::string& value) {
  Data::Set(StatusDatabankPath(), key, value);
}

// Reads one of a program's run entries (app + " " + suffix) and logs it as its run `what`.
std::string RetrieveRunEntry(const std::string& appName, const std::string& suffix,
                             const std::string& what) {
  internal::EnsureLocated();
  std::string value = Read(appName + " " + suffix);
  internal::Log("Application [" + appName + "]'s run " + what + " determined to be [" + value +
                "]");
  return value;
}

}  // namespace

bool ClaimOneCopy(const std::string& appName) {
  platform::LockResult claim = platform::TakeProgramLock(internal::RunningLockName(appName));
  // A lock that cannot be had at all keeps no program from starting, as before there were any.
  return claim.outcome != platform::LockOutcome::kHeldElsewhere;
}

void RegisterApplication(const std::string& appName) {
  int64_t deadline = internal::DeadlineAfter(internal::RegistrationLimitSeconds());
  internal::EnsureLocated();
  // The lock comes before the "Yes": whoever reads "Yes" finds its holder alive, and the kernel
  // lets go of it when this program ends, however it ends.
  platform::LockResult held = platform::TakeProgramLock(internal::RunningLockName(appName));
  if (held.outcome == platform::LockOutcome::kHeldElsewhere) {
    internal::Log("Another copy of [" + appName + "] runs already");
  } else if (held.outcome == platform::LockOutcome::kFailed) {
    internal::Log("Cannot hold the running lock of [" + appName + "]: " + held.reason);
  }
  for (;;) {
    internal::EnsureLocated();
    Write(appName + " running", "Yes");
    // Date and time from one clock reading: read apart, a registration at midnight could record
    // the old day with the new day's time, a login a day earlier than it was.
    platform::ClockReading now = platform::ReadClock();
    Write(appName + " last login date", now.date);
    Write(appName + " last login time", now.time);
    std::string path = ProgramPath();
    Write(appName + " path", path);
    internal::Log("Registered application [" + appName + "] at [" + path + "]");
    // The read-back must come from the file, not from what this program remembers writing.
    Data::Decache(appName + " running");
    std::string answer = Read(appName + " running");
    if (internal::IsYes(answer)) return;
    internal::Log("Registration was unsuccesfull [" + answer + "]. Retrying...");
    if (platform::MonotonicNanoseconds() > deadline) {
      internal::Log("Registration of [" + appName + "] given up after " +
                    std::to_string(internal::RegistrationLimitSeconds()) + " seconds");
      return;
    }
    platform::SleepMilliseconds(kRegisterPauseMilliseconds);
  }
}

void UnregisterApplication(const std::string& appName) {
  internal::EnsureLocated();
  std::string lock = internal::RunningLockName(appName);
  // A copy of the program that still runs keeps its registration: "No" would send the other
  // programs to start a second one.
  if (!platform::HoldsProgramLock(lock) &&
      platform::ProbeProgramLock(lock) == platform::LockHolder::kLive) {
    internal::Log("Left [" + appName + "] registered: another copy of it still runs");
    return;
  }
  Write(appName + " running", "No");
  internal::Log("Unregistered application [" + appName + "]");
  // Only after the "No": a copy started from now on writes its "Yes" after it.
  platform::ReleaseProgramLock(lock);  // Ignore error: this program held none
}

void RegisterInformation(const std::string& appName, const std::string& informationName,
                         const std::string& value) {
  // Ignore error: the information stays as it was
  (void)RegisterInformationChecked(appName, informationName, value);
}

platform::Result RegisterInformationChecked(const std::string& appName,
                                            const std::string& informationName,
                                            const std::string& value) {
  internal::EnsureLocated();
  platform::Result written =
      Data::SetChecked(StatusDatabankPath(), appName + " " + informationName, value);
  internal::Log("Registered additional information (" + informationName + ") for [" + appName +
                "]: [" + value + "]");
  return written;
}

std::string RetrieveInformation(const std::string& appName, const std::string& informationName) {
  internal::EnsureLocated();
  std::string value = Read(appName + " " + informationName);
  internal::Log("Retrieved additional information (" + informationName + ") for [" + appName +
                "]: [" + value + "]");
  return value;
}

std::string RetrieveRunTime(const std::string& appName) {
  return RetrieveRunEntry(appName, "last login time", "time");
}

std::string RetrieveRunDate(const std::string& appName) {
  return RetrieveRunEntry(appName, "last login date", "date");
}

std::string RetrieveRunPath(const std::string& appName) {
  return RetrieveRunEntry(appName, "path", "path");
}

std::string RetrieveLocalID() {
  std::string& remembered = internal::RememberedLocalID();
  if (internal::CacheLocalIDOn() && !remembered.empty()) return remembered;
  internal::EnsureLocated();
  remembered = Read("Local ID");
  internal::Log("Retrieved local ID as [" + remembered + "]");
  return remembered;
}

int32_t RetrievePulse() {
  internal::EnsureLocated();
  double pulse = platform::LeadingNumber(Read("Pulse"));
  if (pulse == 0) {
    Write("Pulse", "1000");
    pulse = 1000;
  }
  internal::Log("Retrieved ZUN Pulse as [" + platform::ShortestGeneral(pulse) + "]");
  double rounded = platform::RoundHalfEven(pulse);
  // A value beyond the 32-bit range is held at its end instead of overflowing.
  if (rounded > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (rounded < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

}  // namespace STATUS

// Registration of programs and their information in the STATUS databank, the local ID and the
// framework pulse.
#include <cstdint>
#include <limits>

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/paths.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "framework/status/status_internal.h"

namespace STATUS {
namespace {

// Rounds of registration are a short pause apart and end after about ten seconds, so that an
// unwritable STATUS databank cannot hang the program.
constexpr int kRegisterPauseMilliseconds = 100;
constexpr int64_t kRegisterNanoseconds = 10'000'000'000;

// The program file as the STATUS databank records it: folder, name without extension, ".EXE".
std::string ProgramPath() {
  std::string name = platform::ProgramFileName();
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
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

}  // namespace

void RegisterApplication(const std::string& appName) {
  int64_t deadline = platform::MonotonicNanoseconds() + kRegisterNanoseconds;
  for (;;) {
    internal::EnsureLocated();
    Write(appName + " running", "Yes");
    Write(appName + " last login date", platform::DateText());
    Write(appName + " last login time", platform::TimeText());
    std::string path = ProgramPath();
    Write(appName + " path", path);
    internal::Log("Registered application [" + appName + "] at [" + path + "]");
    // The read-back must come from the file, not from what this program remembers writing.
    Data::Decache(appName + " running");
    std::string answer = Read(appName + " running");
    if (internal::IsYes(answer)) return;
    internal::Log("Registration was unsuccesfull [" + answer + "]. Retrying...");
    if (platform::MonotonicNanoseconds() > deadline) {
      internal::Log("Registration of [" + appName + "] given up after 10 seconds");
      return;
    }
    platform::SleepMilliseconds(kRegisterPauseMilliseconds);
  }
}

void UnregisterApplication(const std::string& appName) {
  internal::EnsureLocated();
  Write(appName + " running", "No");
  internal::Log("Unregistered application [" + appName + "]");
}

void RegisterInformation(const std::string& appName, const std::string& informationName,
                         const std::string& value) {
  internal::EnsureLocated();
  Write(appName + " " + informationName, value);
  internal::Log("Registered additional information (" + informationName + ") for [" + appName +
                "]: [" + value + "]");
}

std::string RetrieveInformation(const std::string& appName, const std::string& informationName) {
  internal::EnsureLocated();
  std::string value = Read(appName + " " + informationName);
  internal::Log("Retrieved additional information (" + informationName + ") for [" + appName +
                "]: [" + value + "]");
  return value;
}

std::string RetrieveRunTime(const std::string& appName) {
  internal::EnsureLocated();
  std::string value = Read(appName + " last login time");
  internal::Log("Application [" + appName + "]'s run time determined to be [" + value + "]");
  return value;
}

std::string RetrieveRunDate(const std::string& appName) {
  internal::EnsureLocated();
  std::string value = Read(appName + " last login date");
  internal::Log("Application [" + appName + "]'s run date determined to be [" + value + "]");
  return value;
}

std::string RetrieveRunPath(const std::string& appName) {
  internal::EnsureLocated();
  std::string value = Read(appName + " path");
  internal::Log("Application [" + appName + "]'s run path determined to be [" + value + "]");
  return value;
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

// Module STATUS: the machine-wide status registry kept in the STATUS databank. The operations
// without a result skip a failed step; the checked forms tell whether the step happened.
#pragma once
#include <cstdint>
#include <string>

#include "framework/platform/result.h"

namespace STATUS {

// STATUS databank.

// Finds the STATUS databank through "C:\FileLoc" (registering the temp dir's "STATUS" when it
// names none) and runs the size guard: a databank over 30 KB starts Upkeep and waits for it, at
// most the wait limit.
void LocateStatusDatabank();
// Starts "STATUS.log" afresh (keeping one ".x" generation on request) and switches it on.
void StartStatusLog(bool keepPrevious);
// The path found by LocateStatusDatabank ("" before).
std::string StatusDatabankPath();
// Upkeep, the program that the size guard waits for, switches the guard off for itself.
void SetSizeGuardOff(bool off);
// The longest waits of the registry, after which it logs that it gives up and goes on: for a
// started program to register in EnsureRunning and for Upkeep in the size guard (60 seconds
// unless set), and for RegisterApplication's read-back to succeed (10 seconds unless set).
// A caller that cannot wait that long may set shorter ones; below 0 counts as 0.
void SetWaitLimitSeconds(int seconds);
void SetRegistrationLimitSeconds(int seconds);

// Registration and information.

// Takes the app's running lock for this program, ahead of its registration, and so makes it the
// one copy under that name. false when a live copy holds it already: nothing has then been
// written to STATUS. A lock that cannot be had at all (no writable folder) answers true.
bool ClaimOneCopy(const std::string& appName);
// Takes the app's running lock (held until UnregisterApplication or the program's end), then
// records the program as running, its last login and its path; retries until the "Yes" reads
// back, and gives up after the registration limit with a log line.
void RegisterApplication(const std::string& appName);
// Records the program as not running and lets go of its running lock; while another live copy
// holds that lock, the registration stays as it is.
void UnregisterApplication(const std::string& appName);
// Records the value as the app's information; a write that fails leaves the old value.
void RegisterInformation(const std::string& appName, const std::string& informationName,
                         const std::string& value);
// RegisterInformation that tells whether the information now stands in STATUS as given: a failure
// when the store refused or could not write it.
platform::Result RegisterInformationChecked(const std::string& appName,
                                            const std::string& informationName,
                                            const std::string& value);
// The app's information ("" when none, or STATUS cannot be read).
std::string RetrieveInformation(const std::string& appName, const std::string& informationName);
// The app's last login time, date and program path as registered ("" when none).
std::string RetrieveRunTime(const std::string& appName);
std::string RetrieveRunDate(const std::string& appName);
std::string RetrieveRunPath(const std::string& appName);
// The computer's "Local ID" in STATUS ("" when none); read once while CacheLocalID is on.
std::string RetrieveLocalID();
// The "Pulse" in milliseconds, rounded and held within 32 bits; a missing or zero pulse is set
// to 1000 (a failed write is skipped) and answered as 1000.
int32_t RetrievePulse();
// The public switch CacheLocalID.
void SetCacheLocalID(bool on);

// Running state and launching.

// True when the app has a registered path.
bool IsInstalled(const std::string& appName);
// True when the app is registered as running and a live program holds its running lock. A
// "Yes" without a live holder (a program that was killed or crashed) is set to "No".
bool IsRunning(const std::string& appName);
// What a checked start of an app came to, and the registered path it started from.
enum class Launch {
  kStarted,       // a program was started (RunApplication), or the app runs (EnsureRunning)
  kNotInstalled,  // the app has no path in STATUS
  kNotStarted,    // its path names no program that could be started
  kNotRunning,    // EnsureRunning: no program registered as running within the wait limit
};
struct LaunchResult {
  Launch code = Launch::kNotInstalled;
  std::string path;  // the app's registered path ("" when it has none)
  // With kNotStarted, why the path could not be started ("cannot start C:\Vorrik\City.exe:
  // Permission denied"); ok otherwise.
  platform::Result start;
};

// Starts the app's registered path, without a shell, in the show state; a path that starts
// nothing is skipped.
void RunApplication(const std::string& appName, int32_t windowState);
// RunApplication that tells what the start came to: kStarted, kNotInstalled or kNotStarted (with
// the reason in `start`).
[[nodiscard]] LaunchResult RunApplicationChecked(const std::string& appName, int32_t windowState);
// Starts an installed app that does not run and waits, processing window events, until it
// registers, at most the wait limit; an app that is not installed is left alone.
void EnsureRunning(const std::string& appName, int32_t windowState);
// EnsureRunning that tells how it ended: kStarted when the app runs (it ran already, or the
// started program registered), kNotInstalled, or kNotRunning when it gave up at the wait limit
// (path then says what it started, or tried to).
[[nodiscard]] LaunchResult EnsureRunningChecked(const std::string& appName, int32_t windowState);

}  // namespace STATUS

// Module STATUS: the machine-wide status registry kept in the STATUS databank.
#pragma once
#include <cstdint>
#include <string>

namespace STATUS {

// STATUS databank.
void LocateStatusDatabank();
void StartStatusLog(bool keepPrevious);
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
// records the program as running, its last login and its path.
void RegisterApplication(const std::string& appName);
// Records the program as not running and lets go of its running lock; while another live copy
// holds that lock, the registration stays as it is.
void UnregisterApplication(const std::string& appName);
void RegisterInformation(const std::string& appName, const std::string& informationName,
                         const std::string& value);
std::string RetrieveInformation(const std::string& appName, const std::string& informationName);
std::string RetrieveRunTime(const std::string& appName);
std::string RetrieveRunDate(const std::string& appName);
std::string RetrieveRunPath(const std::string& appName);
std::string RetrieveLocalID();
int32_t RetrievePulse();
// The public switch CacheLocalID.
void SetCacheLocalID(bool on);

// Running state and launching.
bool IsInstalled(const std::string& appName);
// True when the app is registered as running and a live program holds its running lock. A
// "Yes" without a live holder (a program that was killed or crashed) is set to "No".
bool IsRunning(const std::string& appName);
void RunApplication(const std::string& appName, int32_t windowState);
// RunApplication that tells whether a program was started: false when the app has no path or
// its path names no program that could be started.
bool RunApplicationChecked(const std::string& appName, int32_t windowState);
void EnsureRunning(const std::string& appName, int32_t windowState);

}  // namespace STATUS

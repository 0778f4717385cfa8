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
void RegisterApplication(const std::string& appName);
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
bool IsRunning(const std::string& appName);
void RunApplication(const std::string& appName, int32_t windowState);
void EnsureRunning(const std::string& appName, int32_t windowState);

}  // namespace STATUS

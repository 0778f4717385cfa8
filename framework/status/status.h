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

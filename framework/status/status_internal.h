// Internal to module STATUS: the log, the location step every operation begins with, and the
// remembered local ID.
#pragma once
#include <cstdint>
#include <string>

namespace STATUS::internal {

// Writes one record to "STATUS.log" when StartStatusLog has run.
void Log(const std::string& text);
// Locates the STATUS databank when this run has not done so yet.
void EnsureLocated();
// Steps 1 and 2 of LocateStatusDatabank: the STATUS databank's path from "C:\FileLoc", the
// default recorded there when it names none. Nothing is logged and no guard runs.
std::string StatusPathFromMaster();
// The file whose program lock a registered program holds for its life: beside the STATUS
// databank, resolved as Query resolves it, named after the app name as registration keys
// compare it (trimmed, any letter case).
std::string RunningLockName(const std::string& appName);

// Answers true when the key's value, trimmed and in capitals, is "YES".
bool IsYes(const std::string& value);

// The limits set by SetWaitLimitSeconds and SetRegistrationLimitSeconds.
int WaitLimitSeconds();
int RegistrationLimitSeconds();
// A monotonic deadline that many seconds from now.
int64_t DeadlineAfter(int seconds);

bool CacheLocalIDOn();
std::string& RememberedLocalID();

// Processes the window's pending events until the clock has moved 1 second or more away from
// `second`; sleeps briefly between passes.
void ProcessEventsUntilClockLeaves(double second);

}  // namespace STATUS::internal

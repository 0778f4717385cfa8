// For the small programs that the tests start in place of registered programs: a registered
// program is running only while it lives, so a stand-in stays alive after its registration.
#pragma once
#include <cstdint>
#include <string>

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/signals.h"
#include "framework/status/status.h"

namespace status_stand_in {

// Stays alive until asked to end (SIGTERM, SIGINT, SIGHUP), until something other than this
// program sets its " running" entry to anything but "Yes" (a test that goes on to its next case),
// or until its STATUS databank is gone (the test that started it is over); a minute at most.
// It ends as a killed program would, without unregistering.
inline void StayWhileRegistered(const std::string& appName) {
  platform::CatchTerminationRequests();
  const std::string status = Data::ResolveDatabankPath(STATUS::StatusDatabankPath());
  const int64_t deadline = platform::MonotonicNanoseconds() + 60'000'000'000;
  while (!platform::WaitForTerminationRequest(100) && platform::MonotonicNanoseconds() < deadline &&
         platform::FileExists(status)) {
    Data::Decache(appName + " running");
    std::string running = Data::Query(STATUS::StatusDatabankPath(), appName + " running");
    if (running != "Yes") return;
  }
}

}  // namespace status_stand_in

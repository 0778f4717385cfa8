// For tests: makes the Nth system call of one kind made through the platform seam fail, as
// SQLite's I/O error tests do, to show what each operation leaves behind when a step fails.
#pragma once
#include "framework/platform/syscalls.h"

namespace platform {

// From now on, counts the calls of `call`; the Nth one (from 1) and, with `persist`, every later
// one fails with `error` instead of reaching the system. Replaces an earlier request.
void FailNthCall(sys::Call call, int n, int error, bool persist = false);
// Stops failing calls and clears the count.
void StopFailingCalls();
// True when the requested failure has happened since FailNthCall.
bool CallFailed();

}  // namespace platform

// Signals: writes that fail instead of killing the program, and termination requests (SIGTERM,
// SIGINT, SIGHUP) for programs that must tidy up before they end, such as the router, which
// unregisters itself.
#pragma once

namespace platform {

// From now on a write past a file-size limit (SIGXFSZ) or into a closed pipe (SIGPIPE) fails with
// an error that the writer handles, instead of ending the program in the middle of the write.
void IgnoreWriteFailureSignals();

// From now on SIGTERM, SIGINT and SIGHUP are noted instead of ending the program at once.
void CatchTerminationRequests();
// True once a termination request has arrived.
bool TerminationRequested();
// Waits until a termination request arrives or the timeout passes; true on a request.
bool WaitForTerminationRequest(int timeout_milliseconds);

}  // namespace platform

// Signals: writes that fail instead of killing the program, termination requests (SIGTERM,
// SIGINT, SIGHUP) for programs that must tidy up before they end, such as the router, which
// unregisters itself, and, for a program that runs as a service, SIGHUP as a request to reopen
// its log instead.
#pragma once

namespace platform {

// From now on a write past a file-size limit (SIGXFSZ) or into a closed pipe (SIGPIPE) fails with
// an error that the writer handles, instead of ending the program in the middle of the write.
void IgnoreWriteFailureSignals();

// From now on SIGTERM, SIGINT and SIGHUP are noted instead of ending the program at once; SIGHUP
// only when CatchReopenRequests has not claimed it.
void CatchTerminationRequests();
// From now on SIGHUP is noted as a request to reopen the log, as daemons take it, and no longer
// ends the program. Calls that wait for a lock go on after it: it never makes them fail. A wait
// of the event loop (event_loop.h) for requests ends on it.
void CatchReopenRequests();
// True when a reopen request has arrived that TakeReopenRequest has not taken yet.
bool ReopenRequested();
// True, once, for each series of reopen requests that arrived since the last call.
bool TakeReopenRequest();
// True once a termination request has arrived.
bool TerminationRequested();
// Waits until a termination request arrives or the timeout passes; true on a request.
bool WaitForTerminationRequest(int timeout_milliseconds);

// For the event loop: a descriptor that becomes readable when a termination or reopen request
// arrives (-1 before CatchTerminationRequests), and the taking of what the requests wrote into
// it, so that only later requests end the next wait. The requests stay noted.
int SignalPipe();
void TakeSignalPipeBytes();

}  // namespace platform

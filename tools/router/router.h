// The message router ZunRouter: the one reader of the input queue that "C:\FileLoc" names under
// "ZUNC PO Input". It delivers each message into the input queue of the program that the message
// names and keeps "Router.log" in its program folder.
#pragma once
#include <string>

namespace Router {

inline constexpr char kAppName[] = "ZUN Router";

// Set-up. The registered input queue; when none is registered, a queue in the interface temp
// directory is registered first.
std::string InputQueue();
// Writes the host's name as "Local ID" into STATUS when STATUS holds none.
void EnsureLocalID();

// Routes the text of one entry taken from the input queue (source header and one command line):
// delivers it or drops it, and returns the text of its log record.
std::string RouteEntry(const std::string& text, const std::string& input_queue);

// Takes the top entry of `queue` and routes it, logging the outcome. false when there was
// nothing to take (empty queue, or a top entry that could not be read or removed now).
bool RouteTopEntry(const std::string& queue);
// Routes entries until the queue is empty or a termination request arrives.
void DrainQueue(const std::string& queue);

struct Options {
  bool once = false;       // drain the queue once and return
  bool poll_only = false;  // never wake on file changes, only poll
  int poll_milliseconds = 1000;
};
// Routes messages until a termination request arrives (or, with `once`, until the queue is empty).
void Run(const Options& options);

// Appends a record to "Router.log" in the program folder; past a megabyte the log becomes
// "Router.log.x" and a new one begins.
void WriteRouterLog(const std::string& text);

}  // namespace Router

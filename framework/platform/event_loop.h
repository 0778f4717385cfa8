// The one wait of a program that serves files, a socket and signals at once (the router): it
// ends when a watched folder changes, the socket is ready, a termination or reopen request
// arrives, or a deadline passes, with no slices in between.
#pragma once
#include <cstdint>
#include <limits>
#include <string_view>

namespace platform {

// A deadline that never passes.
inline constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();

// What one wait waits for.
struct Events {
  std::string_view folder;         // a folder whose changes end the wait; "" for none
  bool leave_changes = false;      // the folder's changes stay pending: the next wait takes them
  int socket = -1;                 // a socket whose readiness ends the wait; -1 for none
  bool want_write = false;         // the socket's room for a write ends it too
  bool until_request = false;      // a termination or reopen request (signals.h) ends it too
  int64_t deadline = kNoDeadline;  // MonotonicNanoseconds at which the wait ends at the latest
};

// What ended a wait; all false when the deadline passed.
struct Woken {
  bool folder_changed = false;
  bool socket_readable = false;  // data, a closed connection or an error waits on the socket
  bool socket_writable = false;
  bool requested = false;  // a termination or reopen request has arrived
};

// Waits for the events (a deadline already passed looks once without waiting).
Woken WaitForEvents(const Events& events);

// Waits until something changes in a folder or the timeout passes; true on a change.
bool WaitForFolderChange(std::string_view folder, int timeout_milliseconds);
// What ended a wait for a folder or a socket.
struct FolderOrSocket {
  bool folder_changed = false;
  bool socket_readable = false;  // data, a closed connection or an error waits on the socket
  bool socket_writable = false;
};
// Waits until something changes in the folder (none with ""), the socket (none with -1) can be
// read, or written when `want_write`, or the timeout passes. With `leave_changes` the folder's
// changes stay pending, and the next wait for the folder returns at once and takes them.
FolderOrSocket WaitForFolderOrSocket(std::string_view folder, int socket, bool want_write,
                                     int timeout_milliseconds, bool leave_changes = false);

}  // namespace platform

// What the router tells of itself while it runs, for `zun router status`: its instance lock (held
// for its life; the lock file holds its process id) and a small state record it rewrites in place
// after each wake-up that routed something, both in the interface temp directory beside its
// broker settings. Messages waiting are counted from the router's own queue files.
//
// State record: "since DATE\tdelivered N\tforwarded N\tdropped N", counts of this run: messages
// written into a queue on this computer, handed to the outbox for other computers, and dropped.
#pragma once
#include <cstdint>
#include <string>

namespace Link {

// The instance lock that one live router holds.
std::string LockName();

// The state record's file.
std::string StateName();

struct RouterState {
  std::string since;  // when the router started, "mm/dd/yyyy hh:mm:ss"
  int64_t delivered = 0;
  int64_t forwarded = 0;
  int64_t dropped = 0;
  bool operator==(const RouterState&) const = default;
};

// The record of a state.
std::string StateRecord(const RouterState& state);

// The state of a record; false for a record that is missing or not whole.
bool ParseStateRecord(const std::string& record, RouterState* state);

// Entries with text in `content` from `offset` on.
int64_t CountEntries(const std::string& content, size_t offset);

// Messages that wait for the router: the entries of its input queue, and those of a taken queue
// (see tools/router/drain.cc) past the offset its progress record begins with ("done OFFSET",
// "flight OFFSET ...").
int64_t CountWaiting(const std::string& input_queue);

}  // namespace Link

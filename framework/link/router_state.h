// What the router tells of itself while it runs, for `zun router status`: its instance lock (held
// for its life; the lock file holds its process id) and a small state record it rewrites in place
// after each wake-up that routed something, both in the interface temp directory beside its
// broker settings. Messages waiting are counted from the router's own queue files.
//
// State record: "since DATE\tdelivered N\tforwarded N\tdropped N", counts of this run: messages
// written into a queue on this computer, handed to the outbox for other computers, and dropped.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/file/file.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"

namespace Router {

// The instance lock that one live router holds.
inline std::string LockName() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router.lock";
}

// The state record's file.
inline std::string StateName() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router.state";
}

struct RouterState {
  std::string since;  // when the router started, "mm/dd/yyyy hh:mm:ss"
  int64_t delivered = 0;
  int64_t forwarded = 0;
  int64_t dropped = 0;
  bool operator==(const RouterState&) const = default;
};

inline std::string StateRecord(const RouterState& state) {
  return "since " + state.since + "\tdelivered " + std::to_string(state.delivered) +
         "\tforwarded " + std::to_string(state.forwarded) + "\tdropped " +
         std::to_string(state.dropped);
}

// The state of a record; false for a record that is missing or not whole.
inline bool ParseStateRecord(const std::string& record, RouterState* state) {
  const size_t tab = record.find('\t');
  if (record.rfind("since ", 0) != 0 || tab == std::string::npos) return false;
  long long delivered = 0, forwarded = 0, dropped = 0;
  if (std::sscanf(record.c_str() + tab, "\tdelivered %lld\tforwarded %lld\tdropped %lld",
                  &delivered, &forwarded, &dropped) != 3) {
    return false;
  }
  state->since = record.substr(6, tab - 6);
  state->delivered = delivered;
  state->forwarded = forwarded;
  state->dropped = dropped;
  return true;
}

// Entries with text in `content` from `offset` on.
inline int64_t CountEntries(const std::string& content, size_t offset) {
  int64_t count = 0;
  std::string text;
  while (offset < content.size() && File::NextEntry(content, &offset, &text)) {
    if (!text.empty()) ++count;
  }
  return count;
}

// Messages that wait for the router: the entries of its input queue, and those of a taken queue
// (see drain.cc) past the offset its progress record begins with ("done OFFSET", "flight OFFSET
// ...").
inline int64_t CountWaiting(const std::string& input_queue) {
  const std::string queue_host = platform::HostPath(File::ResolveInterfacePath(input_queue));
  if (queue_host.empty()) return 0;
  std::string content;
  int64_t waiting = 0;
  if (platform::ReadWholeHostFile(queue_host, &content)) waiting += CountEntries(content, 0);
  if (platform::ReadWholeHostFile(platform::SiblingHostPath(queue_host, "", ".taken"), &content)) {
    const std::string progress =
        platform::ReadRecord(platform::SiblingHostPath(queue_host, "", ".progress"));
    long long offset = 0;
    const size_t blank = progress.find(' ');
    if (blank != std::string::npos) offset = std::atoll(progress.c_str() + blank + 1);
    if (offset < 0 || static_cast<size_t>(offset) > content.size()) offset = 0;
    waiting += CountEntries(content, static_cast<size_t>(offset));
  }
  return waiting;
}

}  // namespace Router

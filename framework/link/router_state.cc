/*
 * Names the router's lock and state files in the interface temp directory, turns a RouterState
 * into its one-line tab-separated record and back, and counts the messages still waiting in the
 * router's queues. CountWaiting reads the input queue and its taken file whole and counts their
 * non-empty entries with CountEntries. For the taken file, counting starts at the offset its
 * progress record gives, but only when that record names the taken file.
 */
#include "framework/link/router_state.h"

#include <cstdio>
#include <cstdlib>

#include "framework/file/file.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"

namespace Link {

std::string LockName() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router.lock";
}

std::string StateName() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router.state";
}

std::string StateRecord(const RouterState& state) {
  return "since " + state.since + "\tdelivered " + std::to_string(state.delivered) +
         "\tforwarded " + std::to_string(state.forwarded) + "\tdropped " +
         std::to_string(state.dropped);
}

bool ParseStateRecord(const std::string& record, RouterState* state) {
  const size_t tab = record.find('\t');
  // Both checks come first, so sscanf never runs on a record without the "since " head or a tab.
  if (record.rfind("since ", 0) != 0 || tab == std::string::npos) return false;
  long long delivered = 0, forwarded = 0, dropped = 0;
  // Parsing starts at the first tab, so the since text may hold spaces but no tab; e.g. "since
  // X\tdelivered 3\tforwarded 1\tdropped 0" gives since "X" and counts 3, 1 and 0.
  if (std::sscanf(record.c_str() + tab, "\tdelivered %lld\tforwarded %lld\tdropped %lld",
                  &delivered, &forwarded, &dropped) != 3) {
    return false;
  }
  // Nothing is stored until all three counts have parsed, so a failed parse leaves `state` as it
  // was.
  state->since = record.substr(6, tab - 6);
  state->delivered = delivered;
  state->forwarded = forwarded;
  state->dropped = dropped;
  return true;
}

int64_t CountEntries(const std::string& content, size_t offset) {
  int64_t count = 0;
  std::string text;
  // Entries whose text is empty are read past without being counted.
  while (offset < content.size() && File::NextEntry(content, &offset, &text)) {
    if (!text.empty()) ++count;
  }
  return count;
}

int64_t CountWaiting(const std::string& input_queue) {
  const std::string queue_host = platform::HostPath(File::ResolveInterfacePath(input_queue));
  if (queue_host.empty()) return 0;
  std::string content;
  int64_t waiting = 0;
  if (platform::ReadWholeHostFile(queue_host, &content)) waiting += CountEntries(content, 0);
  const std::string taken_host = platform::SiblingHostPath(queue_host, "", ".taken");
  if (platform::ReadWholeHostFile(taken_host, &content)) {
    const std::string progress =
        platform::ReadRecord(platform::SiblingHostPath(queue_host, "", ".progress"));
    // "done OFFSET TAKEN" or "flight BEGIN END INODE LENGTH TAKEN\t...": the entries from OFFSET
    // (BEGIN) on wait, when the record belongs to the taken file (TAKEN is its inode).
    long long offset = 0, skip = 0;
    unsigned long long of = 0;
    uint64_t inode = 0;
    int64_t length = 0;
    // Both forms leave fields at 2 only when every number parsed: "done" reads two, and "flight"
    // reads five, less the three middle ones that are not used.
    const int fields = progress.starts_with("done ")
                           ? std::sscanf(progress.c_str(), "done %lld %llu", &offset, &of)
                           : std::sscanf(progress.c_str(), "flight %lld %lld %lld %lld %llu",
                                         &offset, &skip, &skip, &skip, &of) -
                                 3;
    const bool tagged = fields == 2;
    // A record whose TAKEN inode does not match the taken file, or whose file identity cannot be
    // read, counts the taken file from its start; e.g. "done 120 77" counts from byte 120 only
    // while the taken file's inode is 77.
    if (tagged && (!platform::HostFileIdentity(taken_host, &inode, &length) || inode != of)) {
      offset = 0;
    }
    // An offset below zero or past the end also counts the whole taken file.
    if (offset < 0 || static_cast<size_t>(offset) > content.size()) offset = 0;
    waiting += CountEntries(content, static_cast<size_t>(offset));
  }
  return waiting;
}

}  // namespace Link

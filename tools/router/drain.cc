// Draining the input queue: one move takes the whole queue to the router's own file, and its
// entries are routed from there in order. A small progress file, rewritten in place, says how far
// the routing got; before each delivery it names the delivery, so that a router killed in the
// middle of one finds out at its next start whether the entries arrived and completes them.
// Every message is so delivered exactly once and in order, however often the router is killed.
// The same holds across a power cut: each record that a later step is told from reaches the disk
// before that step is made, a few at once (see Durable below and docs/router.md).
//
// Progress records, each naming the inode TAKEN of the taken file it belongs to (a record of
// another taken file says nothing of this one; records written without it, as "done 0" before a
// take, belong to any):
//   done OFFSET TAKEN                                   entries before OFFSET are routed
//   flight BEGIN END INODE LENGTH TAKEN\tHEADER\tHOST   the entries from BEGIN to END are
//                                                       being appended, under HEADER, to the
//                                                       file at HOST, which had INODE and LENGTH
//                                                       when it was opened
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "framework/file/file.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/signals.h"
#include "framework/status/status.h"
#include "tools/router/router.h"

namespace Router {
namespace {

// Writers hold the queue file only for the moment of one append.
constexpr int kTakeMilliseconds = 2000;
// Deliveries to one queue in a row go out in one write of at most this size.
constexpr size_t kBatchBytes = 1 << 20;
// Log records are written in one go at the end of a wake-up, or once this many wait.
constexpr size_t kLogRecordsAtOnce = 1000;

struct Progress {
  uint64_t taken = 0;  // the inode of the taken file the record belongs to; 0: any
  int64_t done = 0;
  bool flight = false;
  int64_t end = 0;
  uint64_t inode = 0;
  int64_t length = 0;
  std::string header;
  std::string host;
};

// The progress before a take: nothing routed, of whichever file is taken next.
std::string FreshRecord() {
  return "done 0";
}

std::string DoneRecord(int64_t offset, uint64_t taken) {
  return "done " + std::to_string(offset) + " " + std::to_string(taken);
}

std::string FlightRecord(const Progress& p) {
  return "flight " + std::to_string(p.done) + " " + std::to_string(p.end) + " " +
         std::to_string(p.inode) + " " + std::to_string(p.length) + " " + std::to_string(p.taken) +
         "\t" + p.header + "\t" + p.host;
}

// The progress of the taken file with the inode `taken`. A missing or unreadable record, and one
// that belongs to another taken file, read as "nothing routed yet".
Progress ParseProgress(const std::string& record, uint64_t taken) {
  Progress p;
  long long done = 0, end = 0, length = 0;
  unsigned long long inode = 0, of = 0;
  const int done_fields = std::sscanf(record.c_str(), "done %lld %llu", &done, &of);
  if (done_fields >= 1) {
    if (done_fields == 2 && of != taken) return p;
    p.done = done;
    return p;
  }
  const size_t tab = record.find('\t');
  const size_t tab2 = tab == std::string::npos ? tab : record.find('\t', tab + 1);
  const int flight_fields = tab2 == std::string::npos
                                ? 0
                                : std::sscanf(record.c_str(), "flight %lld %lld %llu %lld %llu",
                                              &done, &end, &inode, &length, &of);
  if (flight_fields >= 4 && !(flight_fields == 5 && of != taken)) {
    p.done = done;
    p.flight = true;
    p.end = end;
    p.inode = inode;
    p.length = length;
    p.header = record.substr(tab + 1, tab2 - tab - 1);
    p.host = record.substr(tab2 + 1);
  }
  return p;
}

struct Drain {
  std::string queue;  // the input queue as registered
  std::string queue_host;
  std::string taken_host;
  std::string progress_host;
  std::string local_id;
  uint64_t taken_inode = 0;  // the taken file being routed
  QueueLookups lookups;
  platform::RecordFile* progress = nullptr;  // open for the router's run
  std::vector<std::string> records;          // log records not yet written
  // The queue of the last delivery, held open until a progress record past it is on the disk:
  // its reader cannot take the delivery out of it before then, so that after a power cut the
  // flight record still finds it there.
  platform::AppendingFile held;
};

// The progress file of the queue being drained stays open, and in place, for the router's run:
// no file is made or deleted for it at each wake-up.
struct OpenProgress {
  std::string host;
  std::string taken_host;
  platform::RecordFile file;
  bool fresh = false;  // it holds no progress (new, or "done 0"): a take may start at once
};

// What one run of the router keeps between its drains.
struct DrainState {
  DrainCounts counts;
  OpenProgress opened;
  // The taken file that this run knows is not there: only this run makes one, and it removed it.
  std::string known_no_taken;
  // The queue that had no room for the next delivery ("" when none): the routing stopped there
  // and the log said so once.
  std::string waiting_for;
  int64_t takes = 0;         // takes of the input queue made in this run
  int64_t routing_take = 0;  // the number of the take being routed (0: one of an earlier run)
  int64_t routed_take = 0;   // the number of the last take routed to its end
};

DrainState& State() {
  static DrainState state;
  return state;
}

// Closes the open progress file; deletes it unless a taken queue that it belongs to is left.
void CloseProgress() {
  OpenProgress& opened = State().opened;
  if (!opened.file.fd.IsOpen()) return;
  platform::CloseRecordFile(&opened.file);
  State().known_no_taken.clear();
  if (platform::HostFileLength(opened.taken_host) < 0) {
    platform::RemoveHostFile(opened.host);  // Ignore error
  }
  opened.host.clear();
}

// The progress file of the drain's queue, opened when this run has not opened it yet. A progress
// file without a taken file is left by a run that stopped between the two: it says nothing.
platform::RecordFile* ProgressOf(const Drain& drain) {
  OpenProgress& opened = State().opened;
  if (opened.file.fd.IsOpen() && opened.host == drain.progress_host) return &opened.file;
  CloseProgress();
  if (platform::HostFileLength(drain.taken_host) < 0) {
    platform::RemoveHostFile(drain.progress_host);  // Ignore error: usually there is none
  }
  bool created = false;
  if (!platform::OpenRecordFile(drain.progress_host, &opened.file, &created)) return nullptr;
  opened.host = drain.progress_host;
  opened.taken_host = drain.taken_host;
  opened.fresh = created;
  return &opened.file;
}

// Writes a progress record and waits until it is on the disk: the drain's next step (a delivery,
// the next take) is told from it after a power cut as after a kill. The queue of
// the delivery before it is let go then: the record is past it. false when it was not written,
// or not synced.
bool Durable(Drain& drain, const std::string& record) {
  const bool durable =
      platform::WriteRecord(drain.progress, record) && platform::SyncRecord(drain.progress);
  if (drain.held.fd.IsOpen()) platform::CloseAppending(&drain.held);  // Ignore error: synced
  return durable;
}

// The bytes of the entries from `begin` to `end` of the taken content, as the addressee's queue
// gets them under `header`.
std::string BatchBytes(const Drain& drain, std::string_view content, size_t begin, size_t end,
                       const std::string& header) {
  std::string bytes;
  std::string text;
  for (size_t at = begin; at < end && File::NextEntry(content.substr(0, end), &at, &text);) {
    if (text.empty()) continue;
    const Delivery d = ReadEntry(text, drain.local_id);
    if (d.dropped.empty()) bytes += File::FormatEntry(header, d.text);
  }
  return bytes;
}

// Notes, once per queue that has no room, that the routing waits for it.
void WaitForRoom(Drain& drain, const std::string& queue) {
  if (State().waiting_for == queue) return;
  State().waiting_for = queue;
  drain.records.push_back("waiting: no space to write [" + queue +
                          "]; its messages and those after them stay in the router's queue "
                          "until they can be written");
}

// Notes that the queue the routing waited for took a delivery.
void RoomFound(Drain& drain) {
  if (State().waiting_for.empty()) return;
  drain.records.push_back("resumed: [" + State().waiting_for + "] can be written again");
  State().waiting_for.clear();
}

// Completes a delivery that a killed router had begun: looks at the addressee's queue to see
// how much of it arrived and appends the rest. Ends with the progress past the delivery; false,
// with the progress as it was, when the queue has no room for the rest.
bool FinishFlight(Drain& drain, std::string_view content, const Progress& p) {
  const std::string bytes =
      BatchBytes(drain, content, static_cast<size_t>(p.done), static_cast<size_t>(p.end), p.header);
  std::string now;
  uint64_t inode = 0;
  int64_t length = 0;
  const bool present = platform::HostFileIdentity(p.host, &inode, &length);
  if (present) platform::ReadWholeHostFile(p.host, &now);  // Ignore error: read as empty
  // The same file: only what came after the delivery began can be ours. A file that its reader
  // has rewritten since keeps the delivery at its end, unless the reader has taken it already.
  std::string_view region = now;
  if (present && inode == p.inode && length >= p.length) {
    region.remove_prefix(static_cast<size_t>(p.length));
  }
  std::string_view missing = bytes;
  bool arrived = region.find(bytes) != std::string_view::npos;
  if (!arrived) {
    // A write cut short by the kill left the first part of the delivery at the end.
    for (size_t at = region.find(p.header); at != std::string_view::npos;
         at = region.find(p.header, at + 1)) {
      const std::string_view tail = region.substr(at);
      if (tail.size() < bytes.size() && bytes.compare(0, tail.size(), tail) == 0) {
        missing.remove_prefix(tail.size());
        break;
      }
    }
  }
  if (!arrived) {
    if (missing.size() == bytes.size() && (!present || now.empty()) && inode != p.inode) {
      drain.records.push_back("The queue [" + p.host +
                              "] was emptied while the router was down: the messages of an "
                              "unfinished delivery are delivered again and may arrive twice");
    }
    platform::AppendingFile file;
    platform::Result appended = platform::OpenAppending(p.host, &file);
    if (appended.ok()) appended = platform::AppendBytes(&file, missing);
    if (!appended.ok()) {
      platform::CloseAppending(&file);  // Ignore error
      if (platform::NoRoom(appended)) {
        // The flight stays noted: the next try looks again at what arrived.
        WaitForRoom(drain, p.host);
        return false;
      }
      drain.records.push_back("Could not complete an unfinished delivery into [" + p.host + "]");
    } else {
      // On the disk before the progress passes it. Ignore error: the bytes are written, and only
      // their durability is in doubt.
      platform::SyncAppending(&file);
    }
    platform::CloseAppending(&file);  // Ignore error
  }
  Durable(drain, DoneRecord(p.end, drain.taken_inode));  // Ignore error: done again
  return true;
}

// Delivers the entries from `begin` to `end` to one queue in one write, with the progress noted
// around it, and adds their log records. false when the queue has no room for them: nothing of
// them stays in it, the progress is back at `begin`, and they wait in the taken file.
bool Deliver(Drain& drain, size_t begin, size_t end, const std::vector<Delivery>& batch) {
  platform::AppendingFile file;
  // The addressee's queue is opened where its name stands as written; only a queue that is not
  // there is mapped in full, and made.
  std::string host = batch.front().host;
  platform::Result opened = platform::OpenAppending(host, &file, /*create=*/false);
  if (!opened.ok()) {
    host = platform::HostPath(File::ResolveInterfacePath(batch.front().queue));
    opened = platform::OpenAppending(host, &file);
  }
  bool ok = opened.ok();
  bool no_room = platform::NoRoom(opened);
  if (ok) {
    Progress p;
    p.taken = drain.taken_inode;
    p.done = static_cast<int64_t>(begin);
    p.end = static_cast<int64_t>(end);
    p.inode = file.inode;
    p.length = file.length_at_open;
    p.header = File::NewEntryHeader();
    p.host = host;
    std::string bytes;
    for (const Delivery& d : batch) bytes += File::FormatEntry(p.header, d.text);
    // Without the note of the delivery, a kill could not be told from a delivery that never was,
    // and a power cut neither: the note is on the disk before the write. Its sync puts the `done`
    // of the delivery before on the disk too, whose queue is let go then. A note that cannot be
    // written does not hold the messages back: a kill in the next moment would then deliver them
    // twice, never lose them.
    Durable(drain, FlightRecord(p));  // Ignore error
    // The delivery is on the disk before the progress passes it on the disk: after a power cut
    // the progress never says that entries arrived that the queue lost.
    const platform::Result appended = platform::AppendBytes(&file, bytes);
    ok = appended.ok();
    // Ignore error: the bytes are written, and only their durability is in doubt.
    if (ok) platform::SyncAppending(&file);
    // A write that found no room was taken back: the entries are routed again from `begin`.
    no_room = platform::NoRoom(appended);
    // Not synced: the flight record on the disk stands for it until the next record is synced,
    // and the queue stays open until then, so that its reader cannot take the delivery out of it
    // meanwhile. Ignore error: a flight left noted is checked at the next start.
    platform::WriteRecord(drain.progress, DoneRecord(no_room ? p.done : p.end, drain.taken_inode));
    // Entries for other computers go out at once, before the rest of the drain's bookkeeping.
    if (ok && batch.front().remote) {
      NoteOutboxAppend(p.length, bytes);
      PublishOutbox();
    }
    if (ok) {
      drain.held = std::move(file);
    } else {
      platform::CloseAppending(&file);  // Ignore error: nothing of the delivery is in it
    }
  } else {
    // Ignore error: the progress is checked at the start of the next drain. Not synced: nothing
    // was written, and entries that a power cut takes back to `begin` are only tried again.
    platform::WriteRecord(
        drain.progress, DoneRecord(static_cast<int64_t>(no_room ? begin : end), drain.taken_inode));
  }
  if (no_room) {
    WaitForRoom(drain, batch.front().queue);
    return false;
  }
  RoomFound(drain);
  DrainCounts& counts = State().counts;
  for (const Delivery& d : batch) {
    drain.records.push_back(Record(d, ok ? Delivered(d) : CouldNotWrite(d)));
    ++(!ok ? counts.dropped : d.remote ? counts.forwarded : counts.delivered);
  }
  return true;
}

// Routes the taken file from where the progress says (from the start for a file just taken,
// whose content the take read), then deletes it and the progress file. false when a termination
// request stopped it first, or a queue with no room for its next delivery: the files stay for
// the next wake-up or run.
bool RouteTaken(Drain& drain, bool just_taken, std::string& content) {
  // A taken file left by an earlier wake-up may still have a writer inside: it is read once that
  // writer is done.
  if (!just_taken && !platform::ReadTakenFile(drain.taken_host, kTakeMilliseconds, &content)) {
    WriteRouterLog("Could not read [" + drain.taken_host + "]; trying again later");
    return false;
  }
  // The progress belongs to this taken file when it names its inode; a file just taken starts
  // from nothing routed.
  int64_t length = 0;
  drain.taken_inode = 0;
  platform::HostFileIdentity(drain.taken_host, &drain.taken_inode, &length);  // Ignore error: 0
  Progress p;
  if (!just_taken) {
    p = ParseProgress(platform::ReadRecord(drain.progress_host), drain.taken_inode);
  }
  if (p.flight) {
    if (!FinishFlight(drain, content, p)) {
      WriteRouterLogRecords(drain.records);
      drain.records.clear();
      return false;
    }
    p.done = p.end;
  }
  size_t at = static_cast<size_t>(p.done);
  std::vector<Delivery> batch;
  size_t batch_begin = at;
  size_t batch_bytes = 0;
  bool stopped = false;
  // false when the batch waits for room: the routing stops before it.
  auto flush = [&](size_t end) {
    if (!batch.empty() && !Deliver(drain, batch_begin, end, batch)) return false;
    batch.clear();
    batch_bytes = 0;
    if (drain.records.size() >= kLogRecordsAtOnce) {
      WriteRouterLogRecords(drain.records);
      drain.records.clear();
    }
    return true;
  };
  std::string text;
  while (at < content.size()) {
    const size_t begin = at;
    File::NextEntry(content, &at, &text);
    // An entry without text lines carries nothing: it is passed over.
    if (text.empty()) continue;
    Delivery d = ReadEntry(text, drain.local_id);
    FindQueue(drain.queue, &drain.lookups, &d);
    const bool joins = !batch.empty() && d.dropped.empty() && d.host == batch.front().host &&
                       batch_bytes < kBatchBytes;
    if (!joins) {
      if (!flush(begin)) {
        stopped = true;
        break;
      }
      if (platform::TerminationRequested()) {
        // On the disk before the last delivery's queue is let go. Ignore error: the flight
        // record before it is checked at the next start.
        Durable(drain, DoneRecord(static_cast<int64_t>(begin), drain.taken_inode));
        stopped = true;
        break;
      }
      batch_begin = begin;
    }
    if (d.dropped.empty()) {
      batch_bytes += d.text.size();
      batch.push_back(std::move(d));
    } else {
      drain.records.push_back(Record(d, d.dropped));
      ++State().counts.dropped;
    }
  }
  if (!stopped && !flush(content.size())) stopped = true;
  // A taken file routed to its end waits for nothing, whether its last entries were delivered
  // or dropped.
  if (!stopped) State().waiting_for.clear();
  if (stopped) {
    // Ignore error: the flight record before it is checked at the next start.
    if (drain.held.fd.IsOpen()) {
      platform::SyncRecord(drain.progress);
      platform::CloseAppending(&drain.held);
    }
    WriteRouterLogRecords(drain.records);
    drain.records.clear();
    return false;
  }
  WriteRouterLogRecords(drain.records);
  drain.records.clear();
  State().routed_take = State().routing_take;
  // Received messages in the taken file can no longer be found there once it is gone: the record
  // of their ids is on the disk before.
  SettleReceived();
  // With the taken file gone, the progress starts afresh for the next take, here rather than just
  // before it, where it would hold the next message back. The removal is on the disk before the
  // fresh progress: a taken file that a power cut brings back never meets "done 0", and is not
  // routed again. (A record naming the taken file's inode is not enough: a queue file made after
  // the removal may get the same inode.) The fresh progress on the disk is past the last
  // delivery, whose queue is let go then. A taken file that stays, or whose removal cannot be
  // synced, keeps the progress that says it is all routed. Ignore errors: a flight record left on
  // the disk is checked at the next start.
  const bool removed = platform::RemoveHostFile(drain.taken_host);
  if (removed) State().known_no_taken = drain.taken_host;
  if (removed && platform::SyncFolderOfHostFile(drain.taken_host)) {
    State().opened.fresh = Durable(drain, FreshRecord());
  } else {
    Durable(drain, DoneRecord(static_cast<int64_t>(content.size()), drain.taken_inode));
  }
  return true;
}

}  // namespace

std::string TakenFileName(const std::string& queue) {
  return File::ResolveInterfacePath(queue) + ".taken";
}

std::string ProgressFileName(const std::string& queue) {
  return File::ResolveInterfacePath(queue) + ".progress";
}

namespace {

// Drains the queue whose host path is `queue_host`; `no_file` tells that there was no queue file.
bool DrainAt(const std::string& queue, const std::string& queue_host, bool* no_file) {
  *no_file = false;
  Drain drain;
  drain.queue = queue;
  drain.queue_host = queue_host;
  drain.taken_host = platform::SiblingHostPath(drain.queue_host, "", ".taken");
  drain.progress_host = platform::SiblingHostPath(drain.queue_host, "", ".progress");
  if (drain.queue_host.empty() || drain.taken_host.empty()) return false;
  drain.progress = ProgressOf(drain);
  if (drain.progress == nullptr) {
    WriteRouterLog("Could not open [" + drain.progress_host + "]; trying again later");
    return false;
  }
  drain.local_id = STATUS::RetrieveLocalID();
  bool routed = false;
  bool just_taken = false;
  std::string content;
  while (!platform::TerminationRequested()) {
    if (just_taken || (State().known_no_taken != drain.taken_host &&
                       platform::HostFileLength(drain.taken_host) >= 0)) {
      if (!RouteTaken(drain, just_taken, content)) break;
      // An empty queue stays at the name, as after the removal of its last entry, so that
      // writers find the file instead of searching its folder for another spelling of it.
      if (just_taken) platform::CreateEmptyHostFile(drain.queue_host);  // Ignore error
      routed = true;
      just_taken = false;
      continue;
    }
    State().known_no_taken = drain.taken_host;
    // After a routed take, an empty queue is told by its length, without holding it.
    if (routed && platform::HostFileLength(drain.queue_host) <= 0) break;
    // The progress starts afresh before the take (when the end of the take before could not do
    // it), so that a taken file never meets the progress of an earlier one.
    OpenProgress& opened = State().opened;
    if (!opened.fresh) {
      if (!Durable(drain, FreshRecord())) {
        WriteRouterLog("Could not write [" + drain.progress_host + "]; trying again later");
        break;
      }
      opened.fresh = true;
    }
    const platform::Take taken =
        platform::TakeFile(drain.queue_host, drain.taken_host, kTakeMilliseconds, &content).code;
    if (taken == platform::Take::kTaken || taken == platform::Take::kHeld) {
      State().routing_take = ++State().takes;
    }
    if (taken == platform::Take::kTaken) {
      // The move is on the disk before any of its entries is delivered: a power cut never puts
      // back at the queue's name entries that were delivered. Ignore error: the move is made, and
      // only its durability is in doubt.
      platform::SyncFolderOfHostFile(drain.taken_host);
      opened.fresh = false;
      State().known_no_taken.clear();
      just_taken = true;
      continue;
    }
    *no_file = taken == platform::Take::kNoFile;
    if (taken != platform::Take::kNoFile && taken != platform::Take::kEmpty) {
      // A queue moved but still held by a writer is routed from its taken file at a later
      // wake-up, from the start, as its progress says.
      opened.fresh = false;
      State().known_no_taken.clear();
      WriteRouterLog("Could not take [" + queue + "]; trying again later");
    }
    break;
  }
  return routed;
}

}  // namespace

bool DrainQueue(const std::string& queue) {
  // Host paths are resolved once per wake-up, not per message. A queue that exists as written is
  // found without a search, which the router's own re-making of the queue keeps so; only when
  // there is none at that path is the name mapped in full.
  const std::string resolved = File::ResolveInterfacePath(queue);
  const std::string as_written = platform::HostPathAsWritten(resolved);
  bool no_file = false;
  bool routed = DrainAt(queue, as_written, &no_file);
  if (no_file) {
    const std::string host = platform::HostPath(resolved);
    if (host != as_written) routed = DrainAt(queue, host, &no_file) || routed;
    // With no queue under any spelling, an empty one is made where the name stands as written,
    // as a drain leaves one after each take: later wake-ups then find it with one look instead of
    // searching its folder.
    if (no_file && host == as_written) platform::CreateEmptyHostFile(as_written);  // Ignore error
  }
  return routed;
}

const DrainCounts& Counts() {
  return State().counts;
}

void CountDelivered(int64_t delivered, int64_t dropped) {
  State().counts.delivered += delivered;
  State().counts.dropped += dropped;
}

int64_t TakesSoFar() {
  return State().takes;
}

bool TakesRoutedAfter(int64_t takes) {
  return State().routed_take > takes;
}

bool WaitingForRoom() {
  return !State().waiting_for.empty();
}

void EndDraining() {
  CloseProgress();
}

}  // namespace Router

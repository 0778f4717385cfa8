// The router's queue: set-up, taking entries oldest first, and the wait for new ones.
#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/link/router_state.h"
#include "framework/platform/clock.h"
#include "framework/platform/environment.h"
#include "framework/platform/event_loop.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/process.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/signals.h"
#include "framework/status/status.h"
#include "tools/router/router.h"

namespace Router {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

// The default polls. While the folder is watched the poll only backs up its wake-ups (for a
// queue registered elsewhere meanwhile, or a take held by a writer): an idle router wakes for it
// rarely. The link's keep-alive is served at the same wake-ups when they come close together.
constexpr int kWatchedPollMilliseconds = 5000;
constexpr int kPollOnlyMilliseconds = 1000;
constexpr int64_t kLookEarlyNanoseconds = 50'000'000;
// A queue that had no room for a delivery is tried again after this long, or at the next change.
constexpr int64_t kRoomRetryNanoseconds = 1'000'000'000;

struct StateFile {
  platform::RecordFile file;
  RouterState written;
};

StateFile& TheStateFile() {
  static StateFile state;
  return state;
}

}  // namespace

bool StartStateRecord() {
  StateFile& state = TheStateFile();
  bool created = false;
  if (!platform::OpenRecordFile(platform::HostPath(StateName()), &state.file, &created)) {
    return false;
  }
  state.written = RouterState{};
  state.written.since = platform::DateTimeText();
  return platform::WriteRecord(&state.file, StateRecord(state.written));
}

void UpdateStateRecord() {
  StateFile& state = TheStateFile();
  if (!state.file.fd.IsOpen()) return;
  RouterState now = state.written;
  now.delivered = Counts().delivered;
  now.forwarded = Counts().forwarded;
  now.dropped = Counts().dropped;
  if (now == state.written) return;
  // One write in place per wake-up that routed something: cheap beside the deliveries. Not
  // synced: the counts are only shown, and a power cut ends the run they count.
  if (platform::WriteRecord(&state.file, StateRecord(now))) state.written = now;
}

void EndStateRecord() {
  UpdateStateRecord();
  platform::CloseRecordFile(&TheStateFile().file);
}

std::string InputQueue() {
  std::string queue = Data::Query(Data::master::kDatabank, Data::master::kRouterInput);
  if (queue.empty()) {
    File::InitInterfaceFileAccess();
    queue = File::InterfaceTempDir() + "\\ZUN Router.input.POF";
    Data::Set(Data::master::kDatabank, Data::master::kRouterInput, queue);
  }
  return queue;
}

void EnsureLocalID() {
  if (!STATUS::RetrieveLocalID().empty()) return;
  const std::string host = platform::HostName();
  if (!host.empty()) Data::Set(STATUS::StatusDatabankPath(), "Local ID", host);
}

void Run(const Options& options) {
  std::string queue = InputQueue();
  StartLink(queue);
  std::string folder;
  bool retried = false;
  // Whether this turn looks at the queue, the settings and the registration; a wake-up that only
  // served the broker's socket leaves them as they were.
  bool look = true;
  bool linked = false;
  bool again = false;   // look again at once rather than wait
  int64_t look_by = 0;  // the latest moment of the next look (the poll interval, a retry)
  while (!platform::TerminationRequested()) {
    // Each write to Router.log looks at its name, so a log rotated away is left already; the
    // record marks where the new log takes over.
    if (platform::TakeReopenRequest()) WriteRouterLog("Router log reopened (SIGHUP)");
    if (look) {
      const std::string folder_now = FolderOf(File::ResolveInterfacePath(queue));
      if (!options.poll_only && folder_now != folder) {
        // The watch starts with the first wait; start it before draining, so that a message
        // written during the drain ends the next wait at once.
        platform::WaitForFolderChange(folder_now, 0);
        folder = folder_now;
      }
      const bool routed = DrainQueue(queue);
      UpdateStateRecord();
      // `zun router join` and `leave` take effect while the router runs: here after the drain,
      // and during it before the first message for another computer, so that the message that
      // ended the wait is not held back by a look at the settings.
      linked = FollowLinkSettings(queue);
      // A player may register another queue while the router runs. It is looked up after the
      // drain, not before it, where the lookup would hold back the message that ended the wait.
      const std::string registered = InputQueue();
      if (registered != queue && !options.once) {
        queue = registered;
        continue;
      }
      if (options.once) break;
      again = false;
      if (!options.poll_only) {
        // The drain's own moves and files have woken the watch: let those changes pass, then
        // look once more, so that a message written meanwhile is routed now and not at the next
        // change. A queue that could not be taken is tried once more at once, then at the next
        // change.
        platform::WaitForFolderChange(folder, 0);
        if (platform::FileLength(File::ResolveInterfacePath(queue)) > 0 && (routed || !retried)) {
          retried = !routed;
          again = true;
        } else {
          retried = false;
        }
      }
      const int64_t now = platform::MonotonicNanoseconds();
      const int poll_milliseconds = options.poll_milliseconds > 0 ? options.poll_milliseconds
                                    : options.poll_only           ? kPollOnlyMilliseconds
                                                                  : kWatchedPollMilliseconds;
      look_by = now + int64_t{poll_milliseconds} * 1'000'000;
      if (WaitingForRoom()) look_by = std::min(look_by, now + kRoomRetryNanoseconds);
    }
    // The one wait: for the folder, the broker's socket, a signal, and the earliest deadline of
    // the next look and the link's timer. What the drain handed to the outbox went out already,
    // as the drain publishes it.
    platform::Events events;
    events.folder = options.poll_only ? std::string_view() : std::string_view(folder);
    events.leave_changes = true;
    events.until_request = true;
    events.deadline = again ? platform::MonotonicNanoseconds() : look_by;
    if (linked) {
      events.socket = LinkSocket();
      events.want_write = LinkWantsWrite();
      events.deadline = std::min(events.deadline, LinkDeadline());
    }
    // What the link received is on the disk, and the queue of a direct delivery let go, before
    // the wait rather than before its acknowledgements leave.
    SettleReceived();
    const platform::Woken woken = platform::WaitForEvents(events);
    // A change of the folder alone leaves the link to its next event or timer: what the drain
    // hands to the outbox it publishes itself.
    const bool link_due = woken.socket_readable || woken.socket_writable || !woken.folder_changed ||
                          platform::MonotonicNanoseconds() >= LinkDeadline();
    const bool link_news =
        linked && link_due && ServiceLink(woken.socket_readable, woken.socket_writable);
    // A wake-up by the socket alone that brought no messages looks at nothing else: the folder's
    // changes stay pending for the next wait, and the next look comes by `look_by` all the same.
    // A look due in a moment comes with this wake-up rather than with one of its own.
    look = again || woken.folder_changed || woken.requested || link_news ||
           platform::MonotonicNanoseconds() >= look_by - kLookEarlyNanoseconds;
  }
  EndDraining();
  StopLink();
}

}  // namespace Router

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

// Waits for a change in the folder ("" for none) for up to `milliseconds`, in short slices, so
// that a stop request ends the wait soon even with a long poll interval. While the link to the
// broker runs, the wait also ends when the broker's socket has something; the socket is served
// and the connection kept alive. The folder's changes are left pending: the look after the drain
// takes them with the drain's own, and the message that ended the wait is not held back by it.
void WaitForChange(const std::string& folder, int milliseconds, bool linked) {
  constexpr int kSliceMilliseconds = 200;
  const int64_t end = platform::MonotonicNanoseconds() + int64_t{milliseconds} * 1'000'000;
  while (!platform::TerminationRequested() && !platform::ReopenRequested()) {
    const int64_t left = (end - platform::MonotonicNanoseconds()) / 1'000'000;
    if (left <= 0) return;
    const int slice = static_cast<int>(std::min<int64_t>(left, kSliceMilliseconds));
    const platform::FolderOrSocket ready = platform::WaitForFolderOrSocket(
        folder, linked ? LinkSocket() : -1, linked && LinkWantsWrite(), slice,
        /*leave_changes=*/true);
    if (linked) ServiceLink(ready.socket_readable, ready.socket_writable);
    if (ready.folder_changed) return;
  }
}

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
  if (state.file.fd < 0) return;
  RouterState now = state.written;
  now.delivered = Counts().delivered;
  now.forwarded = Counts().forwarded;
  now.dropped = Counts().dropped;
  if (now == state.written) return;
  // One write in place per wake-up that routed something: cheap beside the deliveries.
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
  while (!platform::TerminationRequested()) {
    // Router.log is opened by its name at each write, so a log rotated away is left already; the
    // record marks where the new log takes over.
    if (platform::TakeReopenRequest()) WriteRouterLog("Router log reopened (SIGHUP)");
    const std::string folder_now = FolderOf(File::ResolveInterfacePath(queue));
    if (!options.poll_only && folder_now != folder) {
      // The watch starts with the first wait; start it before draining, so that a message
      // written during the drain ends the next wait at once.
      platform::WaitForFolderChange(folder_now, 0);
      folder = folder_now;
    }
    const bool routed = DrainQueue(queue);
    if (routed) UpdateStateRecord();
    // `zun router join` and `leave` take effect while the router runs: here after the drain, and
    // during it before the first message for another computer, so that the message that ended
    // the wait is not held back by a look at the settings.
    const bool linked = FollowLinkSettings(queue);
    if (linked) {
      // Served here too, so that a steady stream of local messages does not hold back the
      // broker's acknowledgements and deliveries.
      const platform::FolderOrSocket ready =
          platform::WaitForFolderOrSocket("", LinkSocket(), LinkWantsWrite(), 0);
      ServiceLink(ready.socket_readable, ready.socket_writable);
    }
    // A player may register another queue while the router runs. It is looked up after the drain,
    // not before it, where the lookup would hold back the message that ended the wait.
    const std::string registered = InputQueue();
    if (registered != queue && !options.once) {
      queue = registered;
      continue;
    }
    if (options.once) break;
    if (!options.poll_only) {
      // The drain's own moves and files have woken the watch: let those changes pass, then look
      // once more, so that a message written meanwhile is routed now and not at the next change.
      // A queue that could not be taken is tried once more at once, then at the next change.
      platform::WaitForFolderChange(folder, 0);
      if (platform::FileLength(File::ResolveInterfacePath(queue)) > 0 && (routed || !retried)) {
        retried = !routed;
        continue;
      }
      retried = false;
    }
    if (options.poll_only && !LinkJoined()) {
      platform::WaitForTerminationRequest(options.poll_milliseconds);
    } else {
      WaitForChange(options.poll_only ? "" : folder, options.poll_milliseconds, LinkJoined());
    }
  }
  EndDraining();
  StopLink();
}

}  // namespace Router

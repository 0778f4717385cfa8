// The event loop's wait: inotify watches of folders, kept for the program's life, a socket and
// the signal pipe in one ppoll with the deadline as its timeout.
#include "framework/platform/event_loop.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "framework/platform/clock.h"
#include "framework/platform/descriptor.h"
#include "framework/platform/paths.h"
#include "framework/platform/signals.h"
#include "framework/platform/text.h"

namespace platform {
namespace {

struct WatchState {
  std::mutex mutex;
  // Folder name in capitals -> inotify descriptor watching it. The name is mapped to a host path
  // once, when the watch is made, not at every wait; spellings that differ in case share it.
  std::map<std::string, Descriptor> watches;
};

WatchState& State() {
  static WatchState state;
  return state;
}

// The inotify descriptor that watches a folder, made at the first wait for it; -1 when the
// folder cannot be watched.
int FolderWatch(std::string_view folder) {
  WatchState& s = State();
  const std::string key = UpperCase(folder);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.watches.find(key);
    if (found != s.watches.end()) return found->second.get();
  }
  const std::string path = folder.empty() ? std::string() : HostPath(folder);
  if (path.empty()) return -1;
  Descriptor watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // A written file counts once its writer has closed it, not at each of its writes: a waiter
  // woken by the write itself would find the file still held by its writer.
  if (!watch.IsOpen() || inotify_add_watch(watch.get(), path.c_str(),
                                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                               IN_MOVED_FROM | IN_MOVE_SELF) < 0)
    return -1;
  // The descriptor is kept, so changes between two waits are seen by the second. One made by
  // another thread meanwhile is kept instead, and this one closes.
  std::lock_guard<std::mutex> lock(s.mutex);
  auto kept = s.watches.try_emplace(key, std::move(watch)).first;
  return kept->second.get();
}

// Reads every pending event of a watch: one wake-up answers every change so far. A folder that
// was removed (or moved) ends its watch; the next wait watches what the name holds then.
void DrainFolderWatch(std::string_view folder, int fd) {
  alignas(struct inotify_event) char events[4096];
  bool watch_ended = false;
  // A read returns as many whole events as fit; with room left for the largest one, there was
  // no more, and the read that would say so is saved.
  constexpr ssize_t kLargestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;
  ssize_t got;
  while ((got = read(fd, events, sizeof events)) > 0) {
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
      if ((event->mask & (IN_IGNORED | IN_MOVE_SELF)) != 0) watch_ended = true;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
    if (got + kLargestEvent <= static_cast<ssize_t>(sizeof events)) break;
  }
  if (watch_ended) {
    WatchState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.watches.find(UpperCase(folder));
    // The kept descriptor closes as it leaves the map.
    if (found != s.watches.end() && found->second.get() == fd) s.watches.erase(found);
  }
}

}  // namespace

Woken WaitForEvents(const Events& events) {
  Woken woken;
  const int watch = FolderWatch(events.folder);
  const int signals = events.until_request ? SignalPipe() : -1;
  // A negative descriptor is passed over by poll.
  struct pollfd fds[3] = {
      {watch, POLLIN, 0},
      {events.socket, static_cast<short>(POLLIN | (events.want_write ? POLLOUT : 0)), 0},
      {signals, POLLIN, 0}};
  int ready;
  for (;;) {
    // A request that came before the pipe was looked at is seen here; one that comes later
    // writes into the pipe, which ends the wait.
    if (events.until_request && (TerminationRequested() || ReopenRequested())) {
      woken.requested = true;
      return woken;
    }
    int64_t left = events.deadline == kNoDeadline ? -1 : events.deadline - MonotonicNanoseconds();
    if (left < -1) left = 0;
    struct timespec timeout = {static_cast<time_t>(left / 1'000'000'000),
                               static_cast<long>(left % 1'000'000'000)};
    ready = ppoll(fds, 3, left < 0 ? nullptr : &timeout, nullptr);
    if (ready >= 0 || errno != EINTR) break;
  }
  if (ready <= 0) return woken;
  // A socket that failed or hung up counts as readable: its reader finds out what happened.
  woken.socket_readable = (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
  woken.socket_writable = (fds[1].revents & POLLOUT) != 0;
  if ((fds[0].revents & POLLIN) != 0) {
    woken.folder_changed = true;
    if (!events.leave_changes) DrainFolderWatch(events.folder, watch);
  }
  if ((fds[2].revents & POLLIN) != 0) {
    TakeSignalPipeBytes();
    woken.requested = TerminationRequested() || ReopenRequested();
  }
  return woken;
}

bool WaitForFolderChange(std::string_view folder, int timeout_milliseconds) {
  return WaitForFolderOrSocket(folder, -1, false, timeout_milliseconds).folder_changed;
}

FolderOrSocket WaitForFolderOrSocket(std::string_view folder, int socket, bool want_write,
                                     int timeout_milliseconds, bool leave_changes) {
  Events events;
  events.folder = folder;
  events.leave_changes = leave_changes;
  events.socket = socket;
  events.want_write = want_write;
  events.deadline = MonotonicNanoseconds() + int64_t{timeout_milliseconds} * 1'000'000;
  const Woken woken = WaitForEvents(events);
  return {woken.folder_changed, woken.socket_readable, woken.socket_writable};
}

}  // namespace platform

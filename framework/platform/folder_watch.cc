/*
 * Keeps one inotify descriptor per watch number in a process-wide map, so that changes made
 * between two waits stay queued in the kernel and end the next wait at once. StartFolderWatch
 * turns the folder into its host path, opens a non-blocking inotify instance watching it and hands
 * out the next number. WaitForWatchedChange polls that descriptor beside the termination
 * descriptor and empties the queue on a change. EndFolderWatch closes the descriptor and forgets
 * the number.
 */
#include "framework/platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <string>

#include "framework/platform/paths.h"
#include "framework/platform/signals.h"

namespace platform {
namespace {

struct WatchState {
  std::map<int, int> descriptors;  // watch number -> inotify descriptor
  // Numbers start at 1, so 0 never names a watch and can report a failed start.
  int next_number = 1;
};

WatchState& State() {
  static WatchState state;
  return state;
}

// Reads every pending event; only their arrival matters.
void DrainEvents(int fd) {
  // The buffer is aligned for inotify_event records.
  alignas(inotify_event) char buffer[4096];
  // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop ends.
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

int StartFolderWatch(std::string_view folder) {
  const std::string host = HostPath(folder);
  if (host.empty()) return 0;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return 0;
  const uint32_t mask =
      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;
  if (inotify_add_watch(fd, host.c_str(), mask) < 0) {
    close(fd);
    return 0;
  }
  WatchState& state = State();
  const int number = state.next_number++;
  state.descriptors[number] = fd;
  return number;
}

bool WaitForWatchedChange(int watch, int timeout_milliseconds) {
  WatchState& state = State();
  const auto found = state.descriptors.find(watch);
  if (found == state.descriptors.end()) return false;
  // A request already pending ends the wait before any poll.
  if (TerminationRequested()) return false;
  pollfd fds[2] = {{found->second, POLLIN, 0}, {TerminationDescriptor(), POLLIN, 0}};
  // With no termination descriptor (negative), only the watch entry is polled.
  const int count = TerminationDescriptor() >= 0 ? 2 : 1;
  const int ready = poll(fds, count, timeout_milliseconds);
  // A timeout, a poll error or a termination request alone all answer false.
  if (ready <= 0 || (fds[0].revents & POLLIN) == 0) return false;
  DrainEvents(found->second);
  return true;
}

void EndFolderWatch(int watch) {
  WatchState& state = State();
  const auto found = state.descriptors.find(watch);
  if (found == state.descriptors.end()) return;
  close(found->second);
  state.descriptors.erase(found);
}

}  // namespace platform

// The event loop's wait: it ends on a request (SIGTERM, SIGHUP) at once, with no deadline and no
// slices, on a folder's change, on a socket with data, and at its deadline.
#include "framework/platform/event_loop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "framework/platform/clock.h"
#include "framework/platform/descriptor.h"
#include "framework/platform/files.h"
#include "framework/platform/signals.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace {

// A copy of the test process that catches requests, says it is ready through a pipe, and waits
// with no deadline; it ends with 10 + what the wait saw: 1 a request, 2 a termination, 4 a reopen.
TEST(EventLoop, ARequestEndsAWaitWithoutDeadline) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const platform::Descriptor ready_read(ready[0]);
    const platform::Descriptor ready_write(ready[1]);
    const int pid = child::Fork([&] {
      platform::CatchReopenRequests();
      platform::CatchTerminationRequests();
      (void)!write(ready[1], "r", 1);
      platform::Events events;
      events.until_request = true;
      const platform::Woken woken = platform::WaitForEvents(events);
      _exit(10 + (woken.requested ? 1 : 0) + (platform::TerminationRequested() ? 2 : 0) +
            (platform::TakeReopenRequest() ? 4 : 0));
    });
    ASSERT_GT(pid, 0);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // The signal comes while the copy sleeps in its wait.
    EXPECT_TRUE(testenv::WaitFor([&] {
      const std::string stat = testenv::ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
      const size_t end = stat.rfind(')');
      return end != std::string::npos && stat.compare(end + 1, 3, " S ") == 0;
    }));
    kill(pid, signal_number);
    int status = -1;
    ASSERT_TRUE(testenv::WaitFor([&] { return child::HasEnded(pid, &status); }));
    EXPECT_EQ(status, signal_number == SIGTERM ? 13 : 15);
  }
}

TEST(EventLoop, AFolderChangeASocketOrTheDeadlineEndsTheWait) {
  platform::CreateFolder("C:\\Watched");
  platform::WaitForFolderChange("C:\\Watched", 0);  // the watch starts
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const platform::Descriptor one_end(pair[0]);
  const platform::Descriptor other_end(pair[1]);
  platform::Events events;
  events.folder = "C:\\Watched";
  events.socket = pair[0];
  events.deadline = platform::MonotonicNanoseconds() + 50'000'000;
  // Nothing happens: the deadline ends it, not sooner.
  platform::Woken woken = platform::WaitForEvents(events);
  EXPECT_FALSE(woken.folder_changed || woken.socket_readable || woken.requested);
  EXPECT_GE(platform::MonotonicNanoseconds(), events.deadline);

  events.deadline = platform::kNoDeadline;
  ASSERT_EQ(write(pair[1], "x", 1), 1);
  woken = platform::WaitForEvents(events);
  EXPECT_TRUE(woken.socket_readable);
  EXPECT_FALSE(woken.folder_changed);
  char byte;
  ASSERT_EQ(read(pair[0], &byte, 1), 1);

  testenv::WriteHostFile(testenv::Host("C:\\Watched\\new.txt"), "x");
  woken = platform::WaitForEvents(events);
  EXPECT_TRUE(woken.folder_changed);
  EXPECT_FALSE(woken.socket_readable);
}

}  // namespace

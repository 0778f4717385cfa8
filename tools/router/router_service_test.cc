// The router run as a service: `zun router status`, `start` and `stop` with a real router, all in
// the test's own ZUN_ROOT and with no service manager (the test's own empty XDG_RUNTIME_DIR), and
// SIGHUP, which reopens the router's log instead of ending it and loses no message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/descriptor.h"
#include "framework/platform/files.h"
#include "framework/platform/program_lock.h"
#include "framework/status/status.h"
#include "tests/support/child_process.h"
#include "tools/router/router_test_fixture.h"

namespace routertest {
namespace {

using Result = child::Result;

constexpr char kLock[] = "C:\\Temp\\ZUN Router.lock";

class RouterServiceTest : public routertest::RouterTest {
 protected:
  void SetUp() override {
    RouterTest::SetUp();
    // No user manager here, whatever the machine runs: start and stop work without one.
    const std::string runtime = testenv::Root() + "/run";
    std::filesystem::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    iotest::SetLocalID(iotest::kLocalID);
    writer_ = child::Install(WRITER_EXE, Tools());
    // The city's queue is registered, as the city registers it when it starts.
    Data::Set("C:\\FileLoc", "Vorrik City interface", kCityQueue);
  }

  void TearDown() override {
    RouterTest::TearDown();
    // A router that `zun router start` left running is not a child of the test.
    Zun({"router", "stop"});
  }

  std::string writer_;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(RouterServiceTest, StatusOfARunningRouterCountsItsMessages) {
  const int pid = StartRouter();
  ASSERT_EQ(Zun({"send", "Vorrik City: one"}).status, 0);
  ASSERT_EQ(Zun({"send", "Vorrik City: two"}).status, 0);
  ASSERT_EQ(Zun({"send", "Nobody Here: three"}).status, 0);
  ASSERT_TRUE(WaitFor([] { return EntryTexts(kCityQueue).size() == 2; }));
  Result status;
  ASSERT_TRUE(WaitFor([&] {
    status = Zun({"router", "status"});
    return Has(status.out, "1 dropped");
  })) << status.out;
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_TRUE(Has(status.out, "ZunRouter: running as process " + std::to_string(pid) + " since "))
      << status.out;
  EXPECT_TRUE(Has(status.out,
                  "Messages: 2 delivered, 0 forwarded to other computers, 1 "
                  "dropped, 0 waiting in its queue\n"))
      << status.out;
  EXPECT_EQ(status.err, "");
}

TEST_F(RouterServiceTest, KilledRouterIsNotRunningThoughStatusStillSaysYes) {
  const int pid = StartRouter();
  kill(pid, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return child::HasEnded(pid, nullptr); }));
  pids_.clear();
  // The registry keeps the killed router's word; the lock went with it.
  ASSERT_EQ(Data::Query(STATUS::StatusDatabankPath(), "ZUN Router running"), "Yes");
  // Messages sent meanwhile wait for the next router, and the status counts them.
  ASSERT_EQ(Zun({"send", "Vorrik City: one"}).status, 0);
  ASSERT_EQ(Zun({"send", "Vorrik City: two"}).status, 0);
  const Result status = Zun({"router", "status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_TRUE(Has(status.out, "ZunRouter: not running\nMessages: 2 waiting in its queue\n"))
      << status.out;
  EXPECT_TRUE(Has(status.err, "the router is not running")) << status.err;
  // Stopping a router that does not run is done at once.
  const Result stop = Zun({"router", "stop"});
  EXPECT_EQ(stop.status, 0);
  EXPECT_EQ(stop.out, "ZunRouter is not running.\n");
}

TEST_F(RouterServiceTest, WaitingCountsTheQueueAndWhatATakenQueueStillHolds) {
  // What a killed router left: a taken queue of three entries, the first of them routed.
  const std::string queue = "C:\\Temp\\ZUN Router.input.POF";
  Data::Set("C:\\FileLoc", "ZUNC PO Input", queue);
  platform::CreateFolder("C:\\Temp");
  for (const char* text : {"DO Vorrik City: a", "DO Vorrik City: b", "DO Vorrik City: c"}) {
    File::WriteEntry("C:\\Temp\\taken", text);
  }
  const std::string taken = testenv::ReadHostFile(testenv::Host("C:\\Temp\\taken"));
  size_t second = 0;
  std::string text;
  ASSERT_TRUE(File::NextEntry(taken, &second, &text));
  testenv::WriteHostFile(testenv::Host(queue) + ".taken", taken);
  testenv::WriteHostFile(testenv::Host(queue) + ".progress",
                         "done " + std::to_string(second) + "\n");
  ASSERT_EQ(Zun({"send", "Vorrik City: d"}).status, 0);
  EXPECT_TRUE(Has(Zun({"router", "status"}).out, "Messages: 3 waiting in its queue\n"));
  // The next router delivers just those, once.
  StartRouter();
  ASSERT_TRUE(WaitFor([] { return EntryTexts(kCityQueue).size() == 3; }));
  EXPECT_TRUE(Has(Zun({"router", "status"}).out, "3 delivered"));
  EXPECT_TRUE(Has(Zun({"router", "status"}).out, "0 waiting in its queue"));
}

TEST_F(RouterServiceTest, StartThenStatusThenStop) {
  const Result start = Zun({"router", "start"});
  ASSERT_EQ(start.status, 0) << start.err;
  EXPECT_TRUE(Has(start.out, "ZunRouter started (process ")) << start.out;
  // Started means running: its lock is held when start returns.
  const platform::LockHolderProcess holder = platform::ProbeProgramLockHolder(kLock);
  ASSERT_EQ(holder.holder, platform::LockHolder::kLive);
  EXPECT_TRUE(Has(start.out, "(process " + std::to_string(holder.pid) + ")"));
  // It registers in STATUS right after it has taken its lock.
  EXPECT_TRUE(WaitFor([] { return STATUS::IsRunning("ZUN Router"); }));

  // A second start finds it running and starts nothing.
  const Result again = Zun({"router", "start"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out,
            "ZunRouter is already running (process " + std::to_string(holder.pid) + ").\n");

  ASSERT_EQ(Zun({"send", "Vorrik City: while detached"}).status, 0);
  ASSERT_TRUE(WaitFor([] { return EntryTexts(kCityQueue).size() == 1; }));
  const Result status = Zun({"router", "status"});
  EXPECT_EQ(status.status, 0);
  EXPECT_TRUE(Has(status.out, "running as process " + std::to_string(holder.pid)));

  const Result stop = Zun({"router", "stop"});
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(stop.out, "ZunRouter stopped (process " + std::to_string(holder.pid) + ").\n");
  EXPECT_EQ(stop.err, "");
  // Stopped cleanly: unregistered, its last record written, its lock free.
  EXPECT_EQ(platform::ProbeProgramLock(kLock), platform::LockHolder::kNone);
  EXPECT_EQ(Data::Query(STATUS::StatusDatabankPath(), "ZUN Router running"), "No");
  EXPECT_EQ(LogTexts(kRouterLog).back(), "Router stopped");
  EXPECT_EQ(Zun({"router", "status"}).status, 1);
  // Its output file holds what it said at its start, not the log's records.
  const std::string said = testenv::ReadHostFile(testenv::Root() + "/c/Tools/ZunRouter.out");
  EXPECT_TRUE(Has(said, "ZunRouter: routing messages")) << said;
  EXPECT_FALSE(Has(said, "Router started")) << said;
}

TEST_F(RouterServiceTest, StartSaysWhyARouterCannotStart) {
  // Something that is no lock file stands where the router's lock belongs.
  std::filesystem::create_directories(testenv::Host(kLock));
  const Result start = Zun({"router", "start"});
  EXPECT_EQ(start.status, 1);
  EXPECT_TRUE(Has(start.err, "ZunRouter ended at once (exit status 1)")) << start.err;
  EXPECT_TRUE(Has(start.err, "cannot take the router's lock")) << start.err;
}

TEST_F(RouterServiceTest, StartSaysWhyItCouldNotStartTheRouter) {
  // A folder stands where the router's output file belongs, so it is not started at all.
  const std::string output = testenv::Root() + "/c/Tools/ZunRouter.out";
  std::filesystem::remove(output);
  std::filesystem::create_directories(output);
  const Result start = Zun({"router", "start"});
  EXPECT_EQ(start.status, 1);
  EXPECT_TRUE(Has(start.err, "router start: cannot create ")) << start.err;
  EXPECT_TRUE(Has(start.err, "ZunRouter.out: Is a directory")) << start.err;
  EXPECT_EQ(platform::ProbeProgramLock(kLock), platform::LockHolder::kNone);
  std::filesystem::remove(output);
}

TEST_F(RouterServiceTest, StopEndsARouterThatIgnoresSigtermWithSigkill) {
  // A stand-in for a router that hangs: it holds the router's lock and ignores SIGTERM.
  child::Holder hung([] {
    signal(SIGTERM, SIG_IGN);
    return static_cast<char>(platform::TakeProgramLock(kLock).outcome ==
                             platform::LockOutcome::kTaken);
  });
  ASSERT_EQ(hung.answer(), 1);
  const Result stop = Zun({"router", "stop", "--wait", "1"});
  EXPECT_EQ(stop.status, 0);
  EXPECT_TRUE(Has(stop.err, "did not end within 1 seconds of SIGTERM; ending it with SIGKILL"))
      << stop.err;
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return hung.HasEnded(&status); }));
  EXPECT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(Zun({"router", "stop", "--wait", "0"}).status, 2) << "at least a second";
}

TEST_F(RouterServiceTest, StartAndStopAtOnceFollowOneAnother) {
  // Each round starts a router and stops it at the same moment. Whichever goes first, both
  // succeed, and what stop says holds once both have ended: a stop after the start has ended the
  // router it started, and a stop before it found none while the start's router runs.
  constexpr int kRounds = 12;
  const std::string folder = testenv::Root();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string out = folder + "/round" + std::to_string(round);
    const int start = child::Start({zun_, "router", "start"}, "", out + ".start", out + ".start");
    const int stop = child::Start({zun_, "router", "stop"}, "", out + ".stop", out + ".stop");
    EXPECT_EQ(child::Wait(start), 0) << testenv::ReadHostFile(out + ".start");
    EXPECT_EQ(child::Wait(stop), 0) << testenv::ReadHostFile(out + ".stop");
    const std::string started = testenv::ReadHostFile(out + ".start");
    const std::string stopped = testenv::ReadHostFile(out + ".stop");
    const platform::LockHolderProcess holder = platform::ProbeProgramLockHolder(kLock);
    if (Has(stopped, "ZunRouter stopped (process ")) {
      EXPECT_EQ(holder.holder, platform::LockHolder::kNone) << started << stopped;
    } else {
      EXPECT_EQ(stopped, "ZunRouter is not running.\n");
      ASSERT_EQ(holder.holder, platform::LockHolder::kLive) << started << stopped;
      EXPECT_TRUE(Has(started, "(process " + std::to_string(holder.pid) + ")")) << started;
      const Result after = Zun({"router", "stop"});
      EXPECT_EQ(after.out, "ZunRouter stopped (process " + std::to_string(holder.pid) + ").\n");
    }
    EXPECT_EQ(platform::ProbeProgramLock(kLock), platform::LockHolder::kNone);
  }
}

// Each writer's numbers as the city's queue received them.
std::map<std::string, std::vector<int>> Received() {
  std::map<std::string, std::vector<int>> numbers;
  for (const std::string& text : EntryTexts(kCityQueue)) {
    const Data::LinePair pair = File::ParseSourceHeader(text);
    const size_t blank = pair.Value.find(' ');
    numbers[pair.Value.substr(0, blank)].push_back(std::stoi(pair.Value.substr(blank + 1)));
  }
  return numbers;
}

TEST_F(RouterServiceTest, StandardErrorThatNobodyReadsHoldsNoMessageBack) {
  constexpr int kCount = 3000;
  // The router's standard error is a pipe that the test holds open and never reads: it is full
  // after some hundred records.
  const std::string pipe = testenv::Root() + "/stderr.fifo";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const platform::Descriptor unread(open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(unread.IsOpen());
  StartRouter({}, pipe);
  const std::string queue = Data::Query("C:\\FileLoc", "ZUNC PO Input");
  pids_.push_back(child::Start({writer_, queue, "W1", std::to_string(kCount), "Vorrik City"}));
  EXPECT_TRUE(WaitFor([&] { return EntryTexts(kCityQueue).size() >= kCount; }, 60000))
      << EntryTexts(kCityQueue).size() << " delivered";
  std::vector<int> expected;
  for (int i = 1; i <= kCount; ++i) expected.push_back(i);
  EXPECT_EQ(Received()["W1"], expected) << "every message once, in order";
  // The log file has every record that standard error dropped.
  const std::vector<std::string> log = LogTexts(kRouterLog);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& text) {
                            return Has(text, "for [Vorrik City]: delivered into [");
                          }),
            kCount);
}

TEST_F(RouterServiceTest, SighupReopensTheLogAndLosesNoMessage) {
  constexpr int kCount = 3000;
  const std::vector<std::string> writers = {"W1", "W2"};
  const std::string errors = testenv::Root() + "/router.err";
  const int router = StartRouter({}, errors);
  const std::string queue = Data::Query("C:\\FileLoc", "ZUNC PO Input");
  for (const std::string& name : writers) {
    pids_.push_back(child::Start({writer_, queue, name, std::to_string(kCount), "Vorrik City"}));
  }
  // SIGHUPs while the stream runs; half way, the log is rotated away by rename.
  const std::string log = testenv::Host(kRouterLog);
  int hangups = 0;
  bool rotated = false;
  while (EntryTexts(kCityQueue).size() < writers.size() * kCount && hangups < 100000) {
    kill(router, SIGHUP);
    ++hangups;
    if (!rotated && EntryTexts(kCityQueue).size() >= kCount) {
      std::filesystem::rename(log, log + ".1");
      kill(router, SIGHUP);
      rotated = true;
    }
    usleep(200);
  }
  ASSERT_TRUE(
      WaitFor([&] { return EntryTexts(kCityQueue).size() >= writers.size() * kCount; }, 60000));
  EXPECT_TRUE(rotated);
  EXPECT_FALSE(child::HasEnded(router, nullptr)) << "a SIGHUP ended the router";
  const std::map<std::string, std::vector<int>> received = Received();
  for (const std::string& name : writers) {
    std::vector<int> expected;
    for (int i = 1; i <= kCount; ++i) expected.push_back(i);
    EXPECT_EQ(received.at(name), expected) << name << ": every message once, in order";
  }
  std::printf("%d SIGHUPs while %zu messages were routed\n", hangups, writers.size() * kCount);

  // The records after the rotation are in the new log (the log is opened by its name at each
  // write), which notes the reopen.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(log); }));
  const std::vector<std::string> fresh = LogTexts(kRouterLog);
  EXPECT_NE(std::find(fresh.begin(), fresh.end(), "Router log reopened (SIGHUP)"), fresh.end());
  EXPECT_EQ(LogTexts(std::string(kRouterLog) + ".1").front().rfind("Router started", 0), 0u);
  // Standard error has every record of both logs, as the same text.
  ASSERT_EQ(child::Stop(router), 0);
  pids_.clear();
  std::string both = testenv::ReadHostFile(log + ".1") + testenv::ReadHostFile(log);
  std::erase(both, '\r');
  EXPECT_EQ(testenv::ReadHostFile(errors), both);
}

}  // namespace
}  // namespace routertest

// The router as a real program beside real console processes, all in the test's own ZUN_ROOT.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/environment.h"
#include "framework/platform/files.h"
#include "framework/status/status.h"
#include "tests/support/child_process.h"
#include "tools/router/router_test_fixture.h"

namespace routertest {
namespace {

class RouterProcessTest : public routertest::RouterTest {
 protected:
  void SetUp() override {
    RouterTest::SetUp();
    poller_ = child::Install(POLLER_EXE, Tools());
  }

  std::string poller_;
};

TEST_F(RouterProcessTest, EndTurnArrivesInTheCityQueue) {
  // With a ten-minute poll, only the wake-up on the queue's change can deliver in time.
  StartRouter({"--poll-ms", "600000"});
  // Registers the city's queue; with no message yet the console answers 1.
  ASSERT_EQ(Zun({"receive", "Vorrik City"}).status, 1);
  ASSERT_EQ(Zun({"send", "Vorrik City: end turn"}).status, 0);

  ASSERT_TRUE(WaitFor([] { return EntryTexts(kCityQueue).size() == 1; }));
  const std::string host = platform::HostName();
  EXPECT_EQ(EntryTexts(kCityQueue)[0], "SET SOURCE = " + host + "\r\nend turn\r\n");
  EXPECT_TRUE(WaitFor([&] {
    return RouterLogHas("From [" + host + "] to [" + host +
                        "] for [Vorrik City]: delivered into [C:\\Tools\\Vorrik "
                        "City.interface.POF]");
  }));

  const child::Result received = Zun({"receive", "Vorrik City"});
  ASSERT_EQ(received.status, 0);
  EXPECT_EQ(received.out, "end turn\nSource: " + host + "\n");
}

TEST_F(RouterProcessTest, AQueueRegisteredWhileTheRouterRunsIsReadFromThen) {
  StartRouter({"--poll-ms", "200"});
  ASSERT_EQ(Zun({"receive", "Vorrik City"}).status, 1);
  ASSERT_EQ(Zun({"send", "Vorrik City: first"}).status, 0);
  ASSERT_TRUE(WaitFor([] { return EntryTexts(kCityQueue).size() == 1; }));
  // A queue in another folder: nothing there wakes the router, its next look finds it.
  std::filesystem::create_directories(testenv::Root() + "/c/Elsewhere");
  ASSERT_EQ(Zun({"db", "set", "C:\\FileLoc", "ZUNC PO Input", "C:\\Elsewhere\\in.POF"}).status, 0);
  ASSERT_EQ(Zun({"send", "Vorrik City: second"}).status, 0);
  ASSERT_TRUE(WaitFor([] { return EntryTexts(kCityQueue).size() == 2; }));
  EXPECT_NE(EntryTexts(kCityQueue)[1].find("second"), std::string::npos);
}

TEST_F(RouterProcessTest, PingComesBackToTheInbox) {
  StartRouter();
  const std::string inbox_out = testenv::Root() + "/inbox.out";
  pids_.push_back(child::Start({zun_, "inbox", "--follow"}, "", inbox_out));
  // The city's part is played by a program that polls its queue with ReceiveMessage.
  const std::string poller_out = testenv::Root() + "/poller.out";
  pids_.push_back(child::Start({poller_, "Vorrik City"}, "", poller_out));
  ASSERT_TRUE(WaitFor([] {
    return !Data::Query("C:\\FileLoc", "User interface").empty() &&
           !Data::Query("C:\\FileLoc", "Vorrik City interface").empty();
  }));
  ASSERT_EQ(Zun({"send", "Vorrik City: !"}).status, 0);

  // The answer goes back to "User" through the router, from this computer.
  const std::string host = platform::HostName();
  const std::string expected = "From " + host + ": !!\n";
  EXPECT_TRUE(WaitFor([&] { return testenv::ReadHostFile(inbox_out) == expected; }));
  EXPECT_EQ(testenv::ReadHostFile(inbox_out), expected);

  // The ping was answered, not handed to the program: the next message is the first it sees.
  ASSERT_EQ(Zun({"send", "Vorrik City: hello"}).status, 0);
  EXPECT_TRUE(WaitFor([&] { return !testenv::ReadHostFile(poller_out).empty(); }));
  EXPECT_EQ(testenv::ReadHostFile(poller_out), "hello from " + host + "\n");
  EXPECT_EQ(testenv::ReadHostFile(inbox_out), expected);
}

TEST_F(RouterProcessTest, SecondInboxRefusesWhileTheFirstReads) {
  const std::string inbox_out = testenv::Root() + "/inbox.out";
  pids_.push_back(child::Start({zun_, "inbox", "--follow"}, "", inbox_out));
  ASSERT_TRUE(WaitFor([] { return !Data::Query("C:\\FileLoc", "User interface").empty(); }));
  const child::Result result = child::Run({zun_, "inbox"});
  const std::string& errors = result.err;
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(errors.find("another zun inbox"), std::string::npos) << errors;
}

TEST_F(RouterProcessTest, UnregisteredAddresseeIsLoggedAndDropped) {
  StartRouter();
  ASSERT_EQ(Zun({"send", "Nobody Here: hello"}).status, 0);
  const std::string host = platform::HostName();
  ASSERT_TRUE(WaitFor([&] {
    return RouterLogHas("From [" + host + "] to [" + host +
                        "] for [Nobody Here]: dropped, no input queue registered");
  }));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testenv::Root())) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(name.find("nobody"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Nobody Here interface"), "");
}

TEST_F(RouterProcessTest, SecondRouterRefusesWhileTheFirstLives) {
  const int first = StartRouter();
  const child::Result result = child::Run({router_});
  const std::string& errors = result.err;
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(errors.find("another router is already running"), std::string::npos) << errors;

  // A killed router leaves its "Yes" behind, but not its locks: it is found not running.
  kill(first, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return child::HasEnded(first, nullptr); }));
  pids_.erase(pids_.begin());
  EXPECT_FALSE(STATUS::IsRunning("ZUN Router"));
  StartRouter();
  ASSERT_EQ(Zun({"receive", "Vorrik City"}).status,
            1);  // registers the city's queue: no message yet
  ASSERT_EQ(Zun({"send", "Vorrik City: after restart"}).status, 0);
  EXPECT_TRUE(WaitFor([] { return EntryTexts(kCityQueue).size() == 1; }));
}

TEST_F(RouterProcessTest, MissingTempDirectoryIsMadeInsteadOfTakenForAnotherRouter) {
  Data::Set("C:\\FileLoc", "Temporary path", "C:\\Gone");
  StartRouter();
  EXPECT_TRUE(platform::FolderExists("C:\\Gone"));
  // Registers the city's queue; with nothing in it yet the receive finds nothing (1).
  ASSERT_EQ(Zun({"receive", "Vorrik City"}).status, 1);
  ASSERT_EQ(Zun({"send", "Vorrik City: still routed"}).status, 0);
  EXPECT_TRUE(WaitFor([] { return EntryTexts(kCityQueue).size() == 1; }));
}

TEST_F(RouterProcessTest, StopRequestUnregisters) {
  struct Case {
    int signal_number;
    std::vector<std::string> options;
  };
  // A stop request also ends a long wait between polls.
  const std::vector<Case> cases = {
      {SIGTERM, {}},
      {SIGINT, {}},
      {SIGTERM, {"--poll-ms", "600000"}},
      {SIGTERM, {"--poll-only", "--poll-ms", "600000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.signal_number << " " << c.options.size());
    const int pid = StartRouter(c.options);
    EXPECT_TRUE(STATUS::IsRunning("ZUN Router"));
    kill(pid, c.signal_number);
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return child::HasEnded(pid, &status); }));
    pids_.pop_back();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(STATUS::IsRunning("ZUN Router"));
    EXPECT_EQ(LogTexts(kRouterLog).back(), "Router stopped");
  }
}

TEST_F(RouterProcessTest, FirstStartRegistersQueueAndLocalID) {
  StartRouter();
  EXPECT_EQ(Data::Query("C:\\FileLoc", "ZUNC PO Input"), "C:\\Temp\\ZUN Router.input.POF");
  EXPECT_EQ(STATUS::RetrieveLocalID(), platform::HostName());
  EXPECT_EQ(STATUS::RetrieveRunPath("ZUN Router"), "C:\\Tools\\ZunRouter.EXE");
}

}  // namespace
}  // namespace routertest

// What a router finds after a kill: a taken queue with its progress, a delivery that may or may
// not have reached the addressee's queue, whole or in part. The next drain finishes it so that
// every message arrives once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/fault_injection.h"
#include "framework/platform/files.h"
#include "tools/router/router.h"

namespace {

using iotest::EntryTexts;

constexpr const char* kInput = iotest::kRouterQueue;
constexpr const char* kCity = iotest::kCityQueue;
constexpr char kHeader[] = "--- Entry by CFP Default on 12-13-2026 01:02:03.5";

const std::string kEntries[] = {
    "--- Entry by CFP Default on 12-13-2026 01:00:00\r\nSET SOURCE = a\r\nDO Vorrik City: one\r\n",
    "--- Entry by CFP Default on 12-13-2026 01:00:01\r\nSET SOURCE = a\r\nDO Vorrik City: two\r\n",
    "--- Entry by CFP Default on 12-13-2026 01:00:02\r\nSET SOURCE = a\r\nDO Vorrik City: "
    "three\r\n",
};
// The first message as the city's queue gets it under kHeader.
const std::string kFirstDelivered = File::FormatEntry(kHeader, "SET SOURCE = a\r\none");

class DrainTest : public iotest::ConsoleTest {
 protected:
  void TakenQueue() {
    testenv::WriteHostFile(testenv::Host(kInput) + ".taken",
                           kEntries[0] + kEntries[1] + kEntries[2]);
  }
  void Progress(const std::string& record) {
    testenv::WriteHostFile(testenv::Host(kInput) + ".progress", record + "\n");
  }
  // The record of a delivery of the first entry to the city's queue as it stands now.
  std::string FlightOfFirst() {
    struct stat st = {};
    stat(testenv::Host(kCity).c_str(), &st);
    return "flight 0 " + std::to_string(kEntries[0].size()) + " " + std::to_string(st.st_ino) +
           " " + std::to_string(st.st_size) + "\t" + kHeader + "\t" + testenv::Host(kCity);
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const std::string& text : EntryTexts(kCity)) texts.push_back(File::TrimLineBreaks(text));
    return texts;
  }
  void ExpectNoFilesLeft() {
    Router::EndDraining();
    EXPECT_FALSE(platform::FileExists(Router::TakenFileName(kInput)));
    EXPECT_FALSE(platform::FileExists(Router::ProgressFileName(kInput)));
  }
  const std::vector<std::string> all_ = {"SET SOURCE = a\r\none", "SET SOURCE = a\r\ntwo",
                                         "SET SOURCE = a\r\nthree"};
};

TEST_F(DrainTest, TakenQueueWithoutProgressIsRoutedFromItsStart) {
  TakenQueue();
  EXPECT_TRUE(Router::DrainQueue(kInput));
  EXPECT_EQ(Texts(), all_);
  ExpectNoFilesLeft();
}

TEST_F(DrainTest, RoutingGoesOnWhereTheProgressSays) {
  TakenQueue();
  Progress("done " + std::to_string(kEntries[0].size()));
  Router::DrainQueue(kInput);
  EXPECT_EQ(Texts(), std::vector<std::string>(all_.begin() + 1, all_.end()));
  ExpectNoFilesLeft();
}

TEST_F(DrainTest, UnfinishedDeliveryArrivesOnceWhateverPartOfItWasWritten) {
  struct Case {
    const char* name;
    size_t written;  // bytes of the delivery in the city's queue when the router was killed
  };
  const Case cases[] = {
      {"nothing written", 0},
      {"cut short", 10},
      {"all but the last byte", kFirstDelivered.size() - 1},
      {"all written", kFirstDelivered.size()},
  };
  const std::string earlier = File::FormatEntry(kHeader, "SET SOURCE = z\r\nearlier");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::WriteHostFile(testenv::Host(kCity), earlier);
    TakenQueue();
    Progress(FlightOfFirst());
    testenv::WriteHostFile(testenv::Host(kCity), earlier + kFirstDelivered.substr(0, c.written));
    Router::DrainQueue(kInput);
    std::vector<std::string> expected = {"SET SOURCE = z\r\nearlier"};
    expected.insert(expected.end(), all_.begin(), all_.end());
    EXPECT_EQ(Texts(), expected);
    ExpectNoFilesLeft();
  }
}

TEST_F(DrainTest, DeliveryFoundInAQueueItsReaderRewroteIsNotRepeated) {
  const std::string earlier = File::FormatEntry(kHeader, "SET SOURCE = z\r\nearlier");
  testenv::WriteHostFile(testenv::Host(kCity), earlier);
  TakenQueue();
  Progress(FlightOfFirst());
  // The delivery arrived; then the city removed its top entry, which made a new file.
  testenv::WriteHostFile(testenv::Host(kCity) + ".new", kFirstDelivered);
  std::rename((testenv::Host(kCity) + ".new").c_str(), testenv::Host(kCity).c_str());
  Router::DrainQueue(kInput);
  EXPECT_EQ(Texts(), all_);
  ExpectNoFilesLeft();
}

TEST_F(DrainTest, DeliveryIntoAQueueEmptiedMeanwhileIsRepeatedAndSaidSo) {
  testenv::WriteHostFile(testenv::Host(kCity), "");
  TakenQueue();
  Progress(FlightOfFirst());
  // Whatever arrived was taken by the city's reader: no message is left out.
  platform::DeleteFile(kCity);
  Router::DrainQueue(kInput);
  EXPECT_EQ(Texts(), all_);
  const std::vector<std::string> log = iotest::LogTexts("C:\\Program\\Router.log");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("was emptied while the router was down"), std::string::npos) << log[0];
  ExpectNoFilesLeft();
}

TEST_F(DrainTest, ProgressLeftWithoutItsTakenQueueIsNotUsedForTheNextOne) {
  Progress("done 1000000");
  for (int i = 0; i < 3; ++i) File::WriteEntry(kInput, "SET SOURCE = a\r\nDO Vorrik City: x");
  Router::DrainQueue(kInput);
  EXPECT_EQ(Texts().size(), 3u);
  ExpectNoFilesLeft();
}

TEST_F(DrainTest, QueuesStandingUnderAnotherSpellingAreTakenAndFilledThere) {
  // Neither queue exists as its name is written: writers, the take and the delivery all find the
  // file that differs only in case, wake-up after wake-up.
  const std::string folder = testenv::Host("C:\\Temp");
  testenv::WriteHostFile(folder + "/ROUTER.pof", "");
  testenv::WriteHostFile(folder + "/CITY.pof", "");
  for (int round = 0; round < 2; ++round) {
    File::WriteEntry(kInput, "SET SOURCE = a\r\nDO Vorrik City: x" + std::to_string(round));
    EXPECT_TRUE(Router::DrainQueue(kInput)) << round;
  }
  std::vector<std::string> texts;
  for (const std::string& text : EntryTexts("C:\\Temp\\CITY.pof")) {
    texts.push_back(File::TrimLineBreaks(text));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"SET SOURCE = a\r\nx0", "SET SOURCE = a\r\nx1"}));
  EXPECT_EQ(testenv::ReadHostFile(folder + "/ROUTER.pof"), "");
  struct stat st;
  EXPECT_NE(stat((folder + "/router.POF").c_str(), &st), 0);
  EXPECT_NE(stat((folder + "/city.POF").c_str(), &st), 0);
  ExpectNoFilesLeft();
}

TEST_F(DrainTest, AQueueMovedButNotReadIsRoutedWholeAtTheNextDrain) {
  testenv::WriteHostFile(testenv::Host(kInput), kEntries[0] + kEntries[1]);
  // The read after the move fails: the queue stands under its taken name, unread and unrouted,
  // and a message sent meanwhile goes to a new queue at the name.
  platform::FailNthCall(platform::sys::Call::kPread, 1, EIO);
  Router::DrainQueue(kInput);
  EXPECT_TRUE(platform::CallFailed());
  platform::StopFailingCalls();
  EXPECT_TRUE(platform::FileExists(Router::TakenFileName(kInput)));
  EXPECT_TRUE(Texts().empty());
  testenv::WriteHostFile(testenv::Host(kInput), kEntries[2]);
  Router::DrainQueue(kInput);
  EXPECT_EQ(Texts(), all_);
  ExpectNoFilesLeft();
}

TEST_F(DrainTest, ADeliveryWithNoRoomWaitsInTheTakenQueueAndGoesOutOnceThereIsRoom) {
  struct Case {
    const char* name;
    bool unfinished;  // a killed router left the first delivery half written
    int error;
  };
  const Case cases[] = {
      {"full disk", false, ENOSPC},
      {"quota", false, EDQUOT},
      {"file-size limit, unfinished delivery", true, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::WriteHostFile(testenv::Host(kCity), "");
    TakenQueue();
    if (c.unfinished) {
      Progress(FlightOfFirst());
      testenv::WriteHostFile(testenv::Host(kCity), kFirstDelivered.substr(0, 10));
    }
    const std::string before = testenv::ReadHostFile(testenv::Host(kCity));
    // Every write fails as on a full disk (the log's too; the process tests read the log):
    // nothing is routed and nothing dropped, however often the router tries.
    platform::FailNthCall(platform::sys::Call::kWrite, 1, c.error, /*persist=*/true);
    Router::DrainQueue(kInput);
    Router::DrainQueue(kInput);
    platform::StopFailingCalls();
    EXPECT_TRUE(Router::WaitingForRoom());
    EXPECT_EQ(testenv::ReadHostFile(testenv::Host(kCity)), before);
    EXPECT_TRUE(platform::FileExists(Router::TakenFileName(kInput)));
    // Room again: each message once, in order.
    Router::DrainQueue(kInput);
    EXPECT_FALSE(Router::WaitingForRoom());
    EXPECT_EQ(Texts(), all_);
    ExpectNoFilesLeft();
  }
}

TEST_F(DrainTest, ATakenQueueThatCannotBeRemovedIsNotRoutedAgain) {
  TakenQueue();
  // The removal of the routed taken file fails once: the drain looks at it again and must find
  // it all routed.
  platform::FailNthCall(platform::sys::Call::kUnlink, 1, EACCES);
  Router::DrainQueue(kInput);
  EXPECT_TRUE(platform::CallFailed());
  platform::StopFailingCalls();
  Router::DrainQueue(kInput);
  EXPECT_EQ(Texts(), all_);
  ExpectNoFilesLeft();
}

// A taken queue never follows the progress of another taken file: each record names the inode of
// its taken file, and a record of another one says nothing of this one.
TEST_F(DrainTest, ATakenQueueNeverFollowsTheProgressOfAnotherTakenFile) {
  struct Case {
    const char* name;
    bool flight;  // the record notes a delivery of the first entry, which stands in the queue
  };
  const Case cases[] = {{"all routed", false}, {"a delivery in flight", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::WriteHostFile(testenv::Host(kCity), "");
    TakenQueue();
    struct stat st = {};
    ASSERT_EQ(stat((testenv::Host(kInput) + ".taken").c_str(), &st), 0);
    const std::string other = std::to_string(st.st_ino + 1);
    if (c.flight) {
      std::string record = FlightOfFirst();
      record.insert(record.find('\t'), " " + other);
      Progress(record);
      testenv::WriteHostFile(testenv::Host(kCity), kFirstDelivered);
    } else {
      Progress("done " +
               std::to_string(kEntries[0].size() + kEntries[1].size() + kEntries[2].size()) + " " +
               other);
    }
    Router::DrainQueue(kInput);
    // The first message in the queue came from the other taken file: this one's is new.
    std::vector<std::string> expected = all_;
    if (c.flight) expected.insert(expected.begin(), all_[0]);
    EXPECT_EQ(Texts(), expected);
    ExpectNoFilesLeft();
  }
}

// After a power cut a taken queue must never meet the progress of the one before it: the fresh
// progress is on the disk before a take. While the disk cannot sync it, nothing is taken and the
// messages wait in the queue; the syncs of a delivery that fail only leave its durability in
// doubt, and it is made all the same.
TEST_F(DrainTest, NothingIsTakenBeforeItsFreshProgressIsOnTheDisk) {
  testenv::WriteHostFile(testenv::Host(kInput), kEntries[0]);
  platform::FailNthCall(platform::sys::Call::kFsync, 1, EIO, /*persist=*/true);
  Router::DrainQueue(kInput);
  EXPECT_TRUE(platform::CallFailed());
  EXPECT_EQ(Texts(), std::vector<std::string>(all_.begin(), all_.begin() + 1));
  testenv::WriteHostFile(testenv::Host(kInput), kEntries[1]);
  Router::DrainQueue(kInput);
  platform::StopFailingCalls();
  EXPECT_EQ(Texts(), std::vector<std::string>(all_.begin(), all_.begin() + 1));
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host(kInput)), kEntries[1]);
  EXPECT_FALSE(platform::FileExists(Router::TakenFileName(kInput)));
  Router::DrainQueue(kInput);
  EXPECT_EQ(Texts(), std::vector<std::string>(all_.begin(), all_.begin() + 2));
  ExpectNoFilesLeft();
}

}  // namespace

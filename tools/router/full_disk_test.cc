// The router on a full disk, as a real program: a delivery that finds no room stays in the
// router's taken queue and goes out, in order and once, when room is made; the log says so once;
// a write cut short is taken back; a send that does not land in the router's queue fails and says
// why. The disk is a small tmpfs where the test may mount one (as root), and the router's
// file-size limit everywhere.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"
#include "tests/support/child_process.h"

namespace {

using iotest::EntryTexts;
using iotest::LogTexts;
using testenv::WaitFor;

constexpr int kBacklog = 6000;
constexpr int kSends = 20;
constexpr char kRouterLog[] = "C:\\Tools\\Router.log";
// Each message is long enough that the backlog is some megabytes.
const std::string kPadding(380, 'x');

std::string Message(const std::string& writer, int number) {
  return writer + " " + std::to_string(number) + " " + kPadding;
}

class FullDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    iotest::SetLocalID(iotest::kLocalID);
    router_ = child::Install(ROUTER_EXE, testenv::Root() + "/c/Tools");
    zun_ = child::Install(ZUN_EXE, testenv::Root() + "/c/Tools");
  }

  void TearDown() override {
    if (router_pid_ > 0) {
      EXPECT_EQ(child::Stop(router_pid_), 0);
    }
    if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
  }

  // Registers the router's queue and the city's in the folder `folder` and writes the backlog.
  void Queues(const std::string& folder) {
    input_ = folder + "\\in.POF";
    city_ = folder + "\\city.POF";
    platform::CreateFolder(folder);
    Data::Set("C:\\FileLoc", "ZUNC PO Input", input_);
    Data::Set("C:\\FileLoc", "Vorrik City interface", city_);
    for (int i = 1; i <= kBacklog; ++i) {
      ASSERT_TRUE(
          File::WriteEntryChecked(input_, "SET SOURCE = W1\r\nDO Vorrik City: " + Message("W1", i))
              .ok())
          << i;
    }
  }

  // Starts the router; `limit` is its largest file in bytes (-1: none).
  void StartRouter(long limit) {
    const std::string out = testenv::Root() + "/router.out";
    router_pid_ = child::Start({router_, "--log-file-only"}, "", out, out + ".err", limit);
    ASSERT_GT(router_pid_, 0);
  }

  int WaitingRecords() {
    int count = 0;
    for (const std::string& text : LogTexts(kRouterLog)) {
      if (text.rfind("waiting: no space to write [" + city_ + "]", 0) == 0) ++count;
    }
    return count;
  }

  // `zun send` from the console while the disk is full: each either lands (exit 0) or fails with
  // exit 1 and the reason, `why`. Returns the numbers of those that landed.
  std::vector<int> SendWhileFull(long limit, const std::string& why) {
    std::vector<int> landed;
    for (int i = 1; i <= kSends; ++i) {
      child::RunOptions options;
      options.file_size_limit = limit;
      const child::Result sent =
          child::Run({zun_, "send", "Vorrik City: " + Message("S", i)}, options);
      if (sent.status == 0) {
        landed.push_back(i);
      } else {
        EXPECT_EQ(sent.status, 1) << sent.err;
        EXPECT_NE(sent.err.find("zun: cannot write " + input_ + ": " + why), std::string::npos)
            << sent.err;
      }
    }
    return landed;
  }

  // Every message the city's queue received, also those in queue files `moved` away from it.
  std::vector<std::string> Received(const std::vector<std::string>& moved) {
    std::vector<std::string> messages;
    std::vector<std::string> files = moved;
    files.push_back(city_);
    for (const std::string& file : files) {
      for (const std::string& text : EntryTexts(file)) {
        messages.push_back(File::TrimLineBreaks(File::ParseSourceHeader(text).Value));
      }
    }
    return messages;
  }

  // The backlog, then the sends that landed, each once and whole, in order.
  void ExpectAllOnceInOrder(const std::vector<std::string>& messages,
                            const std::vector<int>& landed) {
    std::vector<std::string> expected;
    for (int i = 1; i <= kBacklog; ++i) expected.push_back(Message("W1", i));
    for (int i : landed) expected.push_back(Message("S", i));
    EXPECT_EQ(messages.size(), expected.size());
    size_t first_difference = 0;
    while (first_difference < std::min(messages.size(), expected.size()) &&
           messages[first_difference] == expected[first_difference]) {
      ++first_difference;
    }
    EXPECT_EQ(first_difference, expected.size())
        << "first difference: "
        << (first_difference < messages.size() ? messages[first_difference] : "(none)");
  }

  std::string router_;
  std::string zun_;
  std::string input_;
  std::string city_;
  int router_pid_ = -1;
  std::string mounted_;
};

TEST_F(FullDiskTest, FullFileSystemHoldsDeliveriesBackUntilThereIsRoom) {
  const std::string small = testenv::Root() + "/c/Small";
  std::filesystem::create_directories(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno)
                 << "); FileSizeLimitHoldsDeliveriesBackUntilThereIsRoom covers it";
  }
  mounted_ = small;
  Queues("C:\\Small");
  // A filler leaves some 300 KB: the router's first write of a megabyte is cut short.
  const std::string filler = small + "/filler";
  struct statvfs fs = {};
  ASSERT_EQ(statvfs(small.c_str(), &fs), 0);
  const long long free_bytes = static_cast<long long>(fs.f_bavail) * fs.f_frsize;
  ASSERT_GT(free_bytes, 400'000);
  testenv::WriteHostFile(filler, std::string(static_cast<size_t>(free_bytes - 300'000), 'f'));

  StartRouter(-1);
  ASSERT_TRUE(WaitFor([&] { return WaitingRecords() > 0; }, 30000)) << LogTexts(kRouterLog).back();
  // What the city has is whole: the write that was cut short is gone.
  const std::vector<std::string> before = Received({});
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(before[i], Message("W1", int(i) + 1));

  // Now nothing fits: sends fail and say so.
  FILE* more = std::fopen(filler.c_str(), "ab");
  ASSERT_NE(more, nullptr);
  const std::string block(4096, 'f');
  while (std::fwrite(block.data(), 1, block.size(), more) == block.size() &&
         std::fflush(more) == 0) {
  }
  std::fclose(more);
  const std::vector<int> landed = SendWhileFull(-1, std::strerror(ENOSPC));
  std::printf("%zu of %d sends landed while the disk was full\n", landed.size(), kSends);

  std::filesystem::remove(filler);
  ASSERT_TRUE(WaitFor([&] { return EntryTexts(city_).size() >= kBacklog + landed.size(); }, 60000))
      << EntryTexts(city_).size();
  ExpectAllOnceInOrder(Received({}), landed);
  EXPECT_EQ(WaitingRecords(), 1) << "said once, not for every message";
}

TEST_F(FullDiskTest, FileSizeLimitHoldsDeliveriesBackUntilThereIsRoom) {
  Queues("C:\\Queues");
  // The city's queue can hold fewer than half of the messages; the router's log and records stay
  // well below the limit.
  constexpr long kLimit = 2'000'000;
  StartRouter(kLimit);
  ASSERT_TRUE(WaitFor([&] { return WaitingRecords() > 0; }, 30000)) << LogTexts(kRouterLog).back();
  const std::vector<std::string> before = Received({});
  ASSERT_FALSE(before.empty());
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(before[i], Message("W1", int(i) + 1));
  EXPECT_LT(before.size(), static_cast<size_t>(kBacklog));

  // Sends that cannot write the router's queue fail; those that can land after the backlog.
  const std::vector<int> refused = SendWhileFull(0, std::strerror(EFBIG));
  EXPECT_TRUE(refused.empty());
  const std::vector<int> landed = SendWhileFull(-1, "");
  EXPECT_EQ(landed.size(), static_cast<size_t>(kSends));

  // The city takes what it has: its queue moves away, and the rest goes into a new one.
  const std::string moved = city_ + ".1";
  std::filesystem::rename(testenv::Host(city_), testenv::Host(moved));
  ASSERT_TRUE(WaitFor(
      [&] { return before.size() + EntryTexts(city_).size() >= kBacklog + landed.size(); }, 60000))
      << EntryTexts(city_).size();
  ExpectAllOnceInOrder(Received({moved}), landed);
  EXPECT_EQ(WaitingRecords(), 1) << "said once, not for every message";
  const std::vector<std::string> log = LogTexts(kRouterLog);
  EXPECT_NE(std::find(log.begin(), log.end(), "resumed: [" + city_ + "] can be written again"),
            log.end());
}

}  // namespace

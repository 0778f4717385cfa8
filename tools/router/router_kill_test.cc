// The router, and a program reading its own queue, killed (SIGKILL) at random moments while they
// drain a backlog that several writers keep adding to: every message arrives once, in the order
// in which its writer wrote it, and no file of theirs stays behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"
#include "tests/support/child_process.h"

namespace {

using iotest::EntryTexts;
using testenv::WaitFor;

constexpr char kInput[] = "C:\\Queues\\in.POF";
constexpr int kKills = 60;

struct Writer {
  std::string name;
  int count;
};
// The first writer's entries wait in the queue before anything starts; the others write while
// the reader is killed again and again.
const std::vector<Writer> kWriters = {{"W1", 3000}, {"W2", 2000}, {"W3", 2000}};

// Every file of the test's drive C: whose name says it is a reader's own (taken, progress,
// staging or swap file).
std::vector<std::string> LeftOverFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testenv::Root() + "/c")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".taken") || name.ends_with(".progress") || name.starts_with("CFP.")) {
      files.push_back(entry.path().string());
    }
  }
  return files;
}

// Messages "W2 17" (writer W2, number 17) as one queue received them: each writer's in the order
// in which it wrote them.
void CheckOrder(const std::vector<std::string>& messages) {
  std::map<std::string, int> last;
  for (const std::string& message : messages) {
    const size_t blank = message.find(' ');
    if (blank == std::string::npos) {
      ADD_FAILURE() << "not a message of the test: [" << message << "]";
      continue;
    }
    const std::string writer = message.substr(0, blank);
    const int number = std::stoi(message.substr(blank + 1));
    EXPECT_GT(number, last[writer]) << message << " came after " << writer << " " << last[writer];
    last[writer] = number;
  }
}

// Checks that no message arrived twice; returns the number of messages that never arrived.
int CheckOnce(const std::vector<std::string>& messages) {
  std::map<std::string, int> seen;
  for (const std::string& message : messages) {
    EXPECT_EQ(++seen[message], 1) << message << " arrived twice";
  }
  int missing = 0;
  for (const Writer& w : kWriters) {
    for (int i = 1; i <= w.count; ++i) {
      if (seen.count(w.name + " " + std::to_string(i)) == 0) ++missing;
    }
  }
  return missing;
}

class KillTest : public testing::Test {
 protected:
  void SetUp() override {
    iotest::SetLocalID(iotest::kLocalID);
    platform::CreateFolder("C:\\Queues");
    router_ = child::Install(ROUTER_EXE, testenv::Root() + "/c/Tools");
    poller_ = child::Install(POLLER_EXE, testenv::Root() + "/c/Tools");
    writer_ = child::Install(WRITER_EXE, testenv::Root() + "/c/Tools");
  }
  void TearDown() override {
    for (int pid : pids_) child::Stop(pid);
  }

  // Writes the first writer's backlog and starts the others.
  void StartWriting(const std::string& queue, const std::vector<std::string>& addressees) {
    for (size_t i = 0; i < kWriters.size(); ++i) {
      std::vector<std::string> argv = {writer_, queue, kWriters[i].name,
                                       std::to_string(kWriters[i].count)};
      argv.insert(argv.end(), addressees.begin(), addressees.end());
      if (i == 0) {
        ASSERT_EQ(child::Run(argv).status, 0);
      } else {
        pids_.push_back(child::Start(argv));
      }
    }
  }

  void WaitForWriters() {
    for (int pid : pids_) {
      int status = -1;
      EXPECT_TRUE(WaitFor([&] { return child::HasEnded(pid, &status); }, 60000));
      EXPECT_EQ(status, 0);
    }
    pids_.clear();
  }

  // Starts `argv` again and again and kills it at a random moment once it has begun its work
  // (`started` tells); returns how many kills found `busy` true at that moment.
  template <typename Started, typename Busy>
  int KillAgainAndAgain(const std::vector<std::string>& argv, Started started, Busy busy) {
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    int interrupted = 0;
    for (int kill = 0; kill < kKills; ++kill) {
      const std::string out = testenv::Root() + "/run" + std::to_string(runs_++) + ".out";
      const int pid = child::Start(argv, "", out);
      EXPECT_TRUE(WaitFor([&] { return started(out) || child::HasEnded(pid, nullptr); }));
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      ::kill(pid, SIGKILL);
      int status = -1;
      EXPECT_TRUE(WaitFor([&] { return child::HasEnded(pid, &status); }));
      EXPECT_EQ(status, 128 + SIGKILL);
      if (busy()) ++interrupted;
    }
    return interrupted;
  }

  std::string router_;
  std::string poller_;
  std::string writer_;
  std::vector<int> pids_;
  int runs_ = 0;
};

TEST_F(KillTest, RouterKilledDuringADrainDeliversEveryMessageOnceAndInOrder) {
  const std::map<std::string, std::string> queues = {{"Kill A", "C:\\Queues\\a.POF"},
                                                     {"Kill B", "C:\\Tools\\b.POF"}};
  Data::Set("C:\\FileLoc", "ZUNC PO Input", kInput);
  for (const auto& [name, queue] : queues) Data::Set("C:\\FileLoc", name + " interface", queue);
  StartWriting(kInput, {"Kill A", "Kill B"});

  const std::string taken = testenv::Host(kInput) + ".taken";
  const int interrupted = KillAgainAndAgain(
      {router_},
      [](const std::string& out) {
        return testenv::ReadHostFile(out).find("routing messages") != std::string::npos;
      },
      [&] { return std::filesystem::exists(taken); });
  // Most kills should land in the middle of a drain, or the test shows nothing.
  EXPECT_GT(interrupted, 0);
  std::printf("%d of %d kills interrupted a drain\n", interrupted, kKills);
  WaitForWriters();

  // A router that is let be finishes what the killed ones left.
  int total = 0;
  for (const Writer& w : kWriters) total += w.count;
  const int router = child::Start({router_, "--once"});
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return child::HasEnded(router, &status); }, 60000));
  EXPECT_EQ(status, 0);

  std::vector<std::string> messages;
  for (const auto& [name, queue] : queues) {
    std::vector<std::string> received;
    for (const std::string& text : EntryTexts(queue)) {
      const Data::LinePair pair = File::ParseSourceHeader(text);
      EXPECT_EQ(pair.Key + " ", pair.Value.substr(0, pair.Key.size() + 1)) << "source of " << text;
      received.push_back(pair.Value);
    }
    CheckOrder(received);
    messages.insert(messages.end(), received.begin(), received.end());
  }
  EXPECT_EQ(messages.size(), static_cast<size_t>(total));
  EXPECT_EQ(CheckOnce(messages), 0);
  EXPECT_FALSE(platform::FileExists(kInput) && platform::FileLength(kInput) > 0);
  EXPECT_EQ(LeftOverFiles(), std::vector<std::string>{});
}

TEST_F(KillTest, ReaderKilledWhileReceivingLosesNoQueuedMessageAndGetsNoneTwice) {
  constexpr char kQueue[] = "C:\\Queues\\city.POF";
  Data::Set("C:\\FileLoc", "Kill City interface", kQueue);
  StartWriting(kQueue, {});

  // The reader prints each message as "W1 5 from W1" once ReceiveMessage has handed it over.
  const int interrupted = KillAgainAndAgain(
      {poller_, "Kill City", "1"},
      [](const std::string& out) { return !testenv::ReadHostFile(out).empty(); },
      [&] { return platform::FileLength(kQueue) > 0; });
  std::printf("%d of %d kills came while messages waited\n", interrupted, kKills);
  WaitForWriters();

  std::vector<std::string> outputs;
  for (int run = 0; run < runs_; ++run) {
    outputs.push_back(testenv::Root() + "/run" + std::to_string(run) + ".out");
  }
  const std::string out = testenv::Root() + "/last.out";
  outputs.push_back(out);
  const int reader = child::Start({poller_, "Kill City", "1"}, "", out);
  EXPECT_TRUE(WaitFor([&] { return platform::FileLength(kQueue) == 0; }, 60000));
  EXPECT_EQ(child::Stop(reader), 0);

  std::vector<std::string> messages;
  for (const std::string& file : outputs) {
    const std::string text = testenv::ReadHostFile(file);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      const size_t from = line.find(" from ");
      ASSERT_NE(from, std::string::npos) << line;
      messages.push_back(line.substr(0, from));
    }
  }
  // A reader killed after ReceiveMessage removed a message, and before it printed it, takes that
  // one message with it: at most one per kill. None is stranded or handed out twice.
  CheckOrder(messages);
  const int missing = CheckOnce(messages);
  std::printf("%d messages went with a killed reader\n", missing);
  EXPECT_LE(missing, kKills);
  EXPECT_EQ(LeftOverFiles(), std::vector<std::string>{});
}

}  // namespace

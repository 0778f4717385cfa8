// Two writer processes append to one queue while a reader process removes its entries.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace {

// The reader child is told to take both writers' entries, and it writes each text as one line to
// the output file.
TEST(QueueProcesses, EveryEntryIsReadExactlyOnceAndEachWritersOrderIsKept) {
  const int kPerWriter = 1000;
  platform::CreateFolder("C:\\Queues");
  std::string queue = "C:\\Queues\\in.POF";
  std::string out = testenv::Root() + "/read.txt";
  // Settle the shared temp dir first, as the first program on a machine does.
  File::InitInterfaceFileAccess();

  const int reader =
      child::Start({QUEUE_WORKER, "read", queue, std::to_string(2 * kPerWriter), "120"}, "", out);
  const int a = child::Start({QUEUE_WORKER, "write", queue, "A", std::to_string(kPerWriter)});
  const int b = child::Start({QUEUE_WORKER, "write", queue, "B", std::to_string(kPerWriter)});
  ASSERT_GT(reader, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(child::Wait(a), 0);
  EXPECT_EQ(child::Wait(b), 0);
  EXPECT_EQ(child::Wait(reader), 0);

  // Lines interleave freely between writers, but each writer's numbers must rise, so A5 may never
  // come before A4.
  std::map<std::string, int> seen;
  int last_a = 0, last_b = 0;
  std::string text = testenv::ReadHostFile(out);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string entry = text.substr(start, end - start);
    ++seen[entry];
    int number = std::stoi(entry.substr(1));
    int& last = entry[0] == 'A' ? last_a : last_b;
    EXPECT_GT(number, last) << entry << " came after " << entry[0] << last;
    last = number;
  }
  // Each of the 2000 texts must occur exactly once, and the map size rules out extra lines.
  for (char writer : {'A', 'B'}) {
    for (int i = 1; i <= kPerWriter; ++i) {
      std::string entry = writer + std::to_string(i);
      EXPECT_EQ(seen[entry], 1) << entry;
    }
  }
  EXPECT_EQ(seen.size(), 2u * kPerWriter);
  // The queue ends empty, and no swap file is left in the temp dir.
  EXPECT_EQ(File::ReadTopEntry(queue), "");
  EXPECT_TRUE(platform::ListFiles("C:\\Temp", "CFP.*").empty());
}

}  // namespace

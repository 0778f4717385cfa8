// Two real processes on one databank: rewriters exclude each other through the writer lock, a
// reader keeps the content it opened, and appends never land in a file that a rewrite drops.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace datatest {
namespace {

const char kSwap[] = "C:\\Temp\\DSP.Program.People.TMP";
const char kHeld[] = "C:\\Temp\\held";  // made by a holder once it holds the databank open

const int kKeep = 200;  // lines that every rewrite copies

// How often each line of the file occurs.
std::map<std::string, int> LineCounts(const std::string& bytes) {
  std::map<std::string, int> counts;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    ++counts[bytes.substr(start, end - start)];
    start = end + 2;
  }
  return counts;
}

std::string KeepLines() {
  std::string lines;
  for (int i = 0; i < kKeep; ++i)
    lines += "keep" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
  return lines;
}

const char kGo[] = "C:\\Temp\\go";  // made once every writer has started

// Every rewrite of the standard method: each value is one byte longer than the room before.
void GrowingRewrites(const std::string& key, int count) {
  testenv::WaitFor([] { return Exists(kGo); });
  for (int i = 1; i <= count; ++i) Data::Set(kBank, key, std::string(static_cast<size_t>(i), 'x'));
}

TEST(SwapProcesses, TwoRewritersNeverBothRewrite) {
  Data::InitDatabankAccess();
  WriteFile(kBank, KeepLines());
  const int kRewrites = 1000;
  int first = child::Fork([&] { GrowingRewrites("writerA", kRewrites); });
  int second = child::Fork([&] { GrowingRewrites("writerB", kRewrites); });
  WriteFile(kGo, "");
  ASSERT_EQ(child::Wait(first), 0);
  ASSERT_EQ(child::Wait(second), 0);

  std::map<std::string, int> counts = LineCounts(ReadFile(kBank));
  for (int i = 0; i < kKeep; ++i)
    EXPECT_EQ(counts["keep" + std::to_string(i) + "=value " + std::to_string(i)], 1) << i;
  EXPECT_EQ(counts["writerA=" + std::string(kRewrites, 'x')], 1);
  EXPECT_EQ(counts["writerB=" + std::string(kRewrites, 'x')], 1);
  EXPECT_EQ(counts.size(), kKeep + 2u);
  EXPECT_FALSE(Exists(kSwap));
}

TEST(SwapProcesses, AppendsDuringRewritesAreNeverLost) {
  Data::InitDatabankAccess();
  WriteFile(kBank, KeepLines());
  const int kAppends = 500;
  int appender = child::Fork([&] {
    testenv::WaitFor([] { return Exists(kGo); });
    for (int i = 0; i < kAppends; ++i) Data::Set(kBank, "new" + std::to_string(i), "v");
  });
  int rewriter = child::Fork([&] { GrowingRewrites("rewritten", 300); });
  WriteFile(kGo, "");
  ASSERT_EQ(child::Wait(appender), 0);
  ASSERT_EQ(child::Wait(rewriter), 0);

  std::map<std::string, int> counts = LineCounts(ReadFile(kBank));
  for (int i = 0; i < kAppends; ++i) EXPECT_EQ(counts["new" + std::to_string(i) + "=v"], 1) << i;
  EXPECT_EQ(counts["rewritten=" + std::string(300, 'x')], 1);
  EXPECT_EQ(counts.size(), kKeep + kAppends + 1u);
}

TEST(SwapProcesses, AReaderKeepsTheOldContentWhileARewriteReplacesIt) {
  WriteFile(kBank, "k=1\r\nz=2\r\n");
  StartLog();
  const std::string release = "C:\\Temp\\release";
  const std::string seen = "C:\\Temp\\seen";
  int holder = child::Fork([&] {
    int file = platform::OpenFile(kBank, platform::OpenMode::kInput);
    if (file == 0) _exit(1);
    WriteFile(kHeld, "");
    testenv::WaitFor([&] { return Exists(release); });
    std::string bytes;
    platform::ReadAll(file, &bytes);
    platform::CloseFile(file);
    WriteFile(seen, bytes);
  });
  // The reader has the file open once its number is taken; wait for that before writing.
  ASSERT_TRUE(testenv::WaitFor([] { return Exists(kHeld); }));
  Data::Set(kBank, "k", "longer");  // does not wait for the reader
  EXPECT_EQ(ReadFile(kBank), "z=2\r\nk=longer\r\n");
  EXPECT_FALSE(LogShowsWaiting());
  WriteFile(release, "");
  EXPECT_EQ(child::Wait(holder), 0);
  EXPECT_EQ(ReadFile(seen), "k=1\r\nz=2\r\n");
  EXPECT_FALSE(Exists(kSwap));
}

TEST(SwapFiles, WithoutItsTempDirARewriteStillTakesPlace) {
  // The temp dir only holds swap files that crashed writers left; a rewrite needs none.
  setenv("ZUN", "C:\\NoSuchFolder", 1);
  WriteFile(kBank, "k=1\r\nz=2\r\n");
  StartLog();
  Data::Set(kBank, "k", "longer");
  EXPECT_EQ(ReadFile(kBank), "z=2\r\nk=longer\r\n");
  EXPECT_FALSE(LogShowsWaiting());
}

}  // namespace
}  // namespace datatest

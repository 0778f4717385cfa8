// The five caches: hits, misses, slot turnover, Decache, ClearCaches and the two switches, also
// when a second process changes the file.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace datatest {
namespace {

// True when the last log line says that Query read the file.
bool LastQueryRead() {
  Texts texts = LogTexts();
  return !texts.empty() && texts.back().find(" serial 1 Query [") != std::string::npos;
}

// One question to each cache that a databank of "Object1" and "b" lines can answer: a key, the
// next serial, the line count and line 1.
void AskEveryCache() {
  Data::Query(kBank, "b");
  Data::NextFreeSerial(kBank, "Object");
  Data::CountLines(kBank);
  Data::QueryByLineNumber(kBank, 1);
}

// The first log line that says an answer came from a cache, "" when there is none.
std::string FirstDecachedLine() {
  for (const std::string& text : LogTexts())
    if (text.find("DeCached") != std::string::npos) return text;
  return "";
}

TEST(Caches, AFourthStoreOverwritesTheOldestSlot) {
  WriteFile(kBank, "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
  StartLog();
  for (const char* key : {"a", "b", "c", "d"}) Data::Query(kBank, key);
  Data::Query(kBank, "b");
  EXPECT_FALSE(LastQueryRead());
  Data::Query(kBank, "a");
  EXPECT_TRUE(LastQueryRead());
}

TEST(Caches, ReadAndWriteCachesKnowADatabankUnderEveryNameOfItsPath) {
  WriteFile(kBank, "a=1\r\n");
  StartLog();
  EXPECT_EQ(Data::Query("People", "a"), "1");
  EXPECT_EQ(Data::Query(kBank, "a"), "1");
  Data::Set("People", "b", "2");
  EXPECT_EQ(Data::Query(kBank, "b"), "2");
  Texts texts = LogTexts();
  EXPECT_EQ(texts[1], "Database C:\\Program\\People Query [a] ==>> DeCached from read cache [1]");
  EXPECT_EQ(texts.back(),
            "Database C:\\Program\\People Query [b] ==>> DeCached from write cache [2]");
}

TEST(Caches, LineCountCacheKnowsADatabankOnlyUnderTheNameThatStoredIt) {
  WriteFile(kBank, "a=1\r\nb=2\r\n");
  StartLog();
  EXPECT_EQ(Data::CountLines("People"), 2);
  EXPECT_EQ(Data::CountLines("People"), 2);
  EXPECT_EQ(Data::CountLines(kBank), 2);
  EXPECT_EQ(LogTexts(), (Texts{"Database People serial 1(number of lines) ==>> [2]",
                               "Database C:\\Program\\People serial 1(number of lines) ==>> [2]"}));
}

TEST(Caches, AChangeOfTheFileByAnotherProgramIsSeen) {
  struct Case {
    const char* name;
    const char* value;  // written by the other program
  } cases[] = {
      {"in place, same length", "9"},
      {"appended", "longer value"},
  };
  for (const Case& c : cases) {
    WriteFile(kBank, "a=1\r\nb=2\r\n");
    EXPECT_EQ(Data::Query(kBank, "a"), "1");
    EXPECT_EQ(Data::Query(kBank, "a"), "1");
    int child = child::Fork([&] {
      Data::ClearCaches();
      Data::Set(kBank, "a", c.value);
    });
    ASSERT_EQ(child::Wait(child), 0);
    EXPECT_EQ(Data::Query(kBank, "a"), c.value) << c.name;
  }
}

TEST(Caches, AnotherProgramsAppendIsSeenByEveryCache) {
  WriteFile(kBank, "Object1=a\r\n");
  EXPECT_EQ(Data::Query(kBank, "new"), "");
  EXPECT_EQ(Data::NextFreeSerial(kBank, "Object"), 2);
  EXPECT_EQ(Data::CountLines(kBank), 1);
  EXPECT_EQ(Data::QueryByLineNumber(kBank, 2).Key, "");
  int child = child::Fork([&] {
    Data::Set(kBank, "Object2", "b");
    Data::Set(kBank, "new", "here");
  });
  ASSERT_EQ(child::Wait(child), 0);
  EXPECT_EQ(Data::Query(kBank, "new"), "here");
  EXPECT_EQ(Data::NextFreeSerial(kBank, "Object"), 3);
  EXPECT_EQ(Data::CountLines(kBank), 3);
  EXPECT_EQ(Data::QueryByLineNumber(kBank, 2).Value, "b");
}

TEST(Decache, EmptiesTheSlotsOfAKeyInEveryDatabankAndLeavesOthers) {
  WriteFile(kBank, "Vorrik running=Yes\r\nother=1\r\n");
  WriteFile("C:\\Program\\Status", "Vorrik running=No\r\n");
  Data::Query(kBank, "Vorrik running");
  Data::Query("C:\\Program\\Status", "Vorrik running");
  Data::Query(kBank, "other");
  Data::Decache(" vorrik RUNNING ");
  StartLog();
  Data::Query(kBank, "Vorrik running");
  EXPECT_TRUE(LastQueryRead());
  Data::Query("C:\\Program\\Status", "Vorrik running");
  EXPECT_TRUE(LastQueryRead());
  Data::Query(kBank, "other");
  EXPECT_FALSE(LastQueryRead());
}

TEST(Decache, ByNameEmptiesEveryCacheOfThatName) {
  WriteFile(kBank, "Object1=a\r\nb=2\r\n");
  AskEveryCache();
  Data::Decache(kBank);
  StartLog();
  AskEveryCache();
  EXPECT_EQ(FirstDecachedLine(), "");
  EXPECT_EQ(LogTexts().size(), 5u);
}

TEST(ClearCaches, EveryOperationReadsItsFileAgain) {
  WriteFile(kBank, "Object1=a\r\nb=2\r\n");
  Data::Set(kBank, "c", "3");
  AskEveryCache();
  Data::ClearCaches();
  StartLog();
  EXPECT_EQ(Data::Query(kBank, "c"), "3");
  EXPECT_TRUE(LastQueryRead());
  AskEveryCache();
  EXPECT_EQ(FirstDecachedLine(), "");
}

TEST(Switches, CachingOffReadsEveryTimeAndStoresNothing) {
  WriteFile(kBank, "Object1=a\r\nb=2\r\n");
  Data::SetCachingOff(true);
  StartLog();
  Data::Set(kBank, "b", "2");
  for (int i = 0; i < 2; ++i) {
    Data::Query(kBank, "b");
    EXPECT_TRUE(LastQueryRead());
    Data::CountLines(kBank);
    EXPECT_EQ(LogTexts().back(), "Database C:\\Program\\People serial 1(number of lines) ==>> [2]");
  }
  Data::SetCachingOff(false);
  Data::Query(kBank, "b");
  EXPECT_TRUE(LastQueryRead());  // nothing was stored while caching was off
}

TEST(Switches, WriteCacheOffMakesSetScanAndQueryRead) {
  WriteFile(kBank, "a=1\r\n");
  Data::SetWriteCacheOff(true);
  Data::Set(kBank, "b", "2");
  StartLog();
  Data::Set(kBank, "b", "2");
  EXPECT_EQ(LogTexts()[1], " Methods:  Value already recorded. Aborting write.");
  EXPECT_EQ(Data::Query(kBank, "b"), "2");
  EXPECT_TRUE(LastQueryRead());
}

TEST(Caches, StampFollowsTheFileANameMapsToWhenLetterCaseChanges) {
  // The name as written, then the file replaced by one whose name differs in case.
  WriteFile("C:\\Program\\People", "a=1\r\n");
  EXPECT_EQ(Data::Query("C:\\Program\\People", "a"), "1");
  std::filesystem::remove(platform::HostPath("C:\\Program\\People"));
  testenv::WriteHostFile(testenv::Root() + "/c/Program/PEOPLE", "a=2\r\n");
  EXPECT_EQ(Data::Query("C:\\Program\\People", "a"), "2");
  // A name found without regard to case, then a file appears under the name as written.
  EXPECT_EQ(Data::Query("C:\\Program\\people", "a"), "2");
  testenv::WriteHostFile(testenv::Root() + "/c/Program/people", "a=3\r\n");
  EXPECT_EQ(Data::Query("C:\\Program\\people", "a"), "3");
}

}  // namespace
}  // namespace datatest

// Query and NextFreeSerial: answers, cleaning of blank entries, and their log lines.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/paths.h"

namespace datatest {
namespace {

// The key is matched trimmed and in any case, and the value is trimmed; the first matching line
// wins, a line without "=" is passed over, and the last line needs no line end. A tab is not
// trimmed, so "\tname" is another key, and an empty key matches nothing.
TEST(Query, AnswersTheFirstLineOfTheKey) {
  struct Case {
    const char* file;
    const char* key;
    const char* answer;
  } cases[] = {
      {"name=Ann\r\nname=Bob\r\n", "name", "Ann"},
      {"  NAME  =  Ann Lee  \r\n", "name", "Ann Lee"},
      {"x=1\r\n  name =Ann\r\n", " Name ", "Ann"},
      {"f=x=1\r\n", "f", "x=1"},
      {"name\r\nname=5\r\n", "name", "5"},
      {"a=1\r\nname=last", "name", "last"},
      {"a=1\nname=bare lf\n", "name", "bare lf"},
      {"\tname=1\r\n", "name", ""},
      {"a=1\r\n", "name", ""},
      {"=orphan\r\n", "name", ""},
  };
  for (const Case& c : cases) {
    // Each case starts with empty caches, so its answer comes from the file just written.
    Data::ClearCaches();
    WriteFile(kBank, c.file);
    EXPECT_EQ(Data::Query(kBank, c.key), c.answer) << c.file;
  }
}

// An empty name or key is answered before the databank is resolved, so not even a not-found line
// is logged.
TEST(Query, EmptyNameOrKeyAnswersEmptyWithoutLogging) {
  WriteFile(kBank, "a=1\r\n");
  StartLog();
  EXPECT_EQ(Data::Query("", "a"), "");
  EXPECT_EQ(Data::Query(kBank, ""), "");
  EXPECT_EQ(LogTexts(), Texts{});
}

// The not-found line trims name and key and leaves the serial field empty; a name of blanks trims
// to nothing and is still logged.
TEST(Query, MissingDatabankLogsNotFoundWithoutFileNumber) {
  StartLog();
  EXPECT_EQ(Data::Query(" Nowhere ", " key "), "");
  EXPECT_EQ(Data::Query("   ", "k"), "");
  EXPECT_EQ(LogTexts(), (Texts{"Database Nowhere serial  Query [key] ==>> DATABANK NOT FOUND!!",
                               "Database  serial  Query [k] ==>> DATABANK NOT FOUND!!"}));
}

// A databank that is missing is looked for again at each Query: once another program writes it,
// under the name as asked or in another letter case, the next Query reads it, and once it is
// gone the next Query finds nothing, however often it was asked about before.
TEST(Query, ADatabankThatAppearsOrGoesIsSeenAtTheNextQuery) {
  // The file is written once under the name as asked and once in capitals; three misses beforehand
  // show that a miss is not remembered.
  for (const char* written : {kBank, "C:\\Program\\PEOPLE"}) {
    Data::ClearCaches();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Data::Query(kBank, "name"), "") << written;
    WriteFile(written, "name=Ann\r\n");
    EXPECT_EQ(Data::Query(kBank, "name"), "Ann") << written;
    EXPECT_EQ(Data::Query(kBank, "name"), "Ann") << written;
    std::error_code error;
    ASSERT_TRUE(std::filesystem::remove(platform::HostPath(written), error)) << written;
    EXPECT_EQ(Data::Query(kBank, "name"), "") << written;
    EXPECT_EQ(Data::Query(kBank, "name"), "") << written;
  }
}

// The first read logs the file number of its read; the repeat is answered from the read cache, and
// so is a missing key, whose empty answer is stored like any other.
TEST(Query, ReadThenReadCacheLogLines) {
  WriteFile(kBank, "name = Ann \r\n");
  StartLog();
  EXPECT_EQ(Data::Query("People", "name"), "Ann");
  EXPECT_EQ(Data::Query("People", "name"), "Ann");
  EXPECT_EQ(Data::Query("People", "other"), "");
  EXPECT_EQ(Data::Query("People", "other"), "");
  EXPECT_EQ(LogTexts(), (Texts{"Database People serial 1 Query [name] ==>> [Ann]",
                               "Database People Query [name] ==>> DeCached from read cache [Ann]",
                               "Database People serial 1 Query [other] ==>> []",
                               "Database People Query [other] ==>> DeCached from read cache []"}));
}

// A Set fills the write cache, which answers before the file is read; the log line shows the key
// trimmed.
TEST(Query, AnswersAWriteOfTheSameProgramFromTheWriteCache) {
  WriteFile(kBank, "a=1\r\n");
  Data::Set(kBank, "name", "Ann");
  StartLog();
  EXPECT_EQ(Data::Query(kBank, " name"), "Ann");
  EXPECT_EQ(
      LogTexts(),
      Texts{"Database C:\\Program\\People Query [name] ==>> DeCached from write cache [Ann]"});
}

// The blank entry is removed through the write path, so the repeated Query finds its empty answer
// in the write cache.
TEST(Query, BlankValueIsRemovedFromTheFileAndThenAnsweredFromTheCaches) {
  WriteFile(kBank, "a=1\r\nk =   \r\nb=2\r\n");
  EXPECT_EQ(Data::Query(kBank, "k"), "");
  EXPECT_EQ(ReadFile(kBank), "a=1\r\nb=2\r\n");
  StartLog();
  EXPECT_EQ(Data::Query(kBank, "k"), "");
  EXPECT_EQ(LogTexts(),
            Texts{"Database C:\\Program\\People Query [k] ==>> DeCached from write cache []"});
}

// The removal's own log lines come before the Query's line, since Query logs only once the
// cleaning is done; a file that held only the blank entry ends empty.
TEST(Query, BlankValueRemovalLogsTheRemovalBeforeTheRead) {
  WriteFile(kBank, "k=\r\n");
  StartLog();
  EXPECT_EQ(Data::Query("People", "k"), "");
  EXPECT_EQ(LogTexts(),
            (Texts{"Database People serial 0 RemoveEntry [k]",
                   "Database [People] ==>> allocated swap [C:\\Temp\\DSP.Root.People.TMP]",
                   "Database People serial 1 Set [k], []",
                   " Methods: Removing. Doesn't fit in or is empty (using standard method). ",
                   " Swap serial 2 Set", " Bytes inscribed 0",
                   "Database People serial 1 Query [k] ==>> []"}));
  EXPECT_EQ(ReadFile(kBank), "");
}

// An empty file is answered before any cache is written or any line logged, so the second Query
// reads the file again, silently as well.
TEST(Query, EmptyFileAnswersEmptyAndStoresNothing) {
  WriteFile(kBank, "");
  StartLog();
  EXPECT_EQ(Data::Query(kBank, "a"), "");
  EXPECT_EQ(Data::Query(kBank, "a"), "");
  EXPECT_EQ(LogTexts(), Texts{});
}

// Counting starts at 1 and stops at the first serial with no value: a gap at 3 gives 3, keys match
// in any case, and a file starting at Object2 gives 1, as does a missing databank.
TEST(NextFreeSerial, CountsToTheFirstGap) {
  struct Case {
    const char* file;
    int32_t next;
  } cases[] = {
      {"", 1},
      {"Object1=a\r\nObject2=b\r\nObject3=c\r\nObject4=d\r\nObject5=e\r\n", 6},
      {"Object1=a\r\nObject2=b\r\nObject4=d\r\n", 3},
      {"OBJECT1=a\r\nobject2 = b\r\n", 3},
      {"Object2=b\r\n", 1},
  };
  for (const Case& c : cases) {
    Data::ClearCaches();
    WriteFile(kBank, c.file);
    EXPECT_EQ(Data::NextFreeSerial(kBank, "Object"), c.next) << c.file;
  }
  EXPECT_EQ(Data::NextFreeSerial("C:\\Program\\Missing", "Object"), 1);
}

TEST(NextFreeSerial, AnswersFromTheSerialCacheWhileTheFileIsUnchanged) {
  WriteFile(kBank, "Object1=a\r\nObject2=b\r\nObject3=c\r\n");
  EXPECT_EQ(Data::NextFreeSerial(kBank, "Object"), 4);
  StartLog();
  // The count is answered from the serial cache without any Query, hence no log lines.
  EXPECT_EQ(Data::NextFreeSerial(kBank, "Object"), 4);
  EXPECT_EQ(LogTexts(), Texts{});
  // The cache knows the name only as it was given.
  EXPECT_EQ(Data::NextFreeSerial("People", "Object"), 4);
  // The miss runs Query for Object1 to Object4, one log line each.
  EXPECT_EQ(LogTexts().size(), 4u);
  // Rewriting the file changes its stamp, so the cached 4 no longer matches and the count is made
  // again.
  WriteFile(kBank, "Object1=a\r\nObject3=c\r\n");
  EXPECT_EQ(Data::NextFreeSerial(kBank, "Object"), 2);
}

// Query of the blank Object2 both ends the count at 2 and removes that line; Object3 stays in the
// file.
TEST(NextFreeSerial, BlankEntryEndsTheCountAndLeavesTheFile) {
  WriteFile(kBank, "Object1=a\r\nObject2= \r\nObject3=c\r\n");
  EXPECT_EQ(Data::NextFreeSerial(kBank, "Object"), 2);
  EXPECT_EQ(ReadFile(kBank), "Object1=a\r\nObject3=c\r\n");
}

}  // namespace
}  // namespace datatest

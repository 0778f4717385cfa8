// Set: append, in-place write, the standard method, the methods text and the four log lines.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/paths.h"

namespace datatest {
namespace {

// The four lines of one Set, as the log holds them at its end.
Texts LastSetLines() {
  Texts texts = LogTexts();
  // With fewer than four lines, the whole log is returned, so a Set that logged less still
  // compares cleanly.
  if (texts.size() < 4) return texts;
  // The last four lines: any swap line logged earlier in the same Set falls outside them.
  return Texts(texts.end() - 4, texts.end());
}

// One Set call: the file before, the key and value as passed, the file after, and the expected
// log.
struct Case {
  const char* name;
  const char* before;
  const char* key;
  const char* value;
  const char* after;
  Texts log;  // the four lines of Set, after any swap line
};

TEST(Set, WritesTheFileByTheCheapestMethod) {
  // For "k=abcd" set to "xyz", the room after "=" is 4 bytes. The value is padded to "xyz " and
  // all 4 bytes differ, so 4 are counted. For "k = abcd", the room " abcd" is 5 bytes, and " abXd"
  // differs in 1.
  Case cases[] = {
      {"new key appended with the caller's spacing",
       "a=1\r\n",
       " New ",
       " v a l ",
       "a=1\r\n New = v a l \r\n",
       {"Database People serial 0 Set [ New ], [ v a l ]", " Methods: Appending. ",
        " Swap serial 0 Set", " Bytes inscribed 0"}},
      {"same value in another letter case",
       "a=Red\r\n",
       "A",
       "RED",
       "a=Red\r\n",
       {"Database People serial 0 Set [A], [RED]",
        " Methods:  Value already recorded. Aborting write.", " Swap serial 0 Set",
        " Bytes inscribed 0"}},
      {"shorter value padded in place",
       "a=1\r\nk=abcd\r\nb=2\r\n",
       "k",
       "xyz",
       "a=1\r\nk=xyz \r\nb=2\r\n",
       {"Database People serial 0 Set [k], [xyz ]",
        " Methods: Overwriting existant. Inscribing. String enlarged (to 4 bytes). ",
        " Swap serial 0 Set", " Bytes inscribed 4"}},
      {"one character differs",
       "k = abcd\r\n",
       "k",
       " abXd",
       "k = abXd\r\n",
       {"Database People serial 0 Set [k], [ abXd]", " Methods: Overwriting existant. Inscribing. ",
        " Swap serial 0 Set", " Bytes inscribed 1"}},
      {"leading spaces before the key stay",
       "   k=old\r\n",
       "K",
       "new",
       "   k=new\r\n",
       {"Database People serial 0 Set [K], [new]", " Methods: Overwriting existant. Inscribing. ",
        " Swap serial 0 Set", " Bytes inscribed 3"}},
      {"line without = before the key is not touched",
       "k\r\nk=1\r\n",
       "k",
       "2",
       "k\r\nk=2\r\n",
       {"Database People serial 0 Set [k], [2]", " Methods: Overwriting existant. Inscribing. ",
        " Swap serial 0 Set", " Bytes inscribed 1"}},
      {"two lines of the key: the first is written",
       "k=1\r\nK=2\r\n",
       "k",
       "3",
       "k=3\r\nK=2\r\n",
       {"Database People serial 0 Set [k], [3]", " Methods: Overwriting existant. Inscribing. ",
        " Swap serial 0 Set", " Bytes inscribed 1"}},
      {"longer value rewrites and drops blank lines and empty entries",
       "k=1\r\n\r\n   \r\n=x\r\n  = y\r\ncomment\r\ne= \r\nz = 9 \r\n",
       " k ",
       " longer ",
       "comment\r\nz = 9 \r\nk=longer\r\n",
       {"Database People serial 1 Set [ k ], [longer]",
        " Methods: Overwriting existant. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"two lines of the key: the standard method removes both",
       "k=1\r\na=2\r\nK=3\r\n",
       "k",
       "12",
       "a=2\r\nk=12\r\n",
       {"Database People serial 1 Set [k], [12]",
        " Methods: Overwriting existant. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"blank value removes every line of the key",
       "k=1\r\na=2\r\nK = 3\r\n",
       "k",
       "   ",
       "a=2\r\n",
       {"Database People serial 1 Set [k], []",
        " Methods: Removing. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"a value that ends with = survives the rewrite",
       "v=a=\r\nk=1\r\n",
       "k",
       "22",
       "v=a=\r\nk=22\r\n",
       {"Database People serial 1 Set [k], [22]",
        " Methods: Overwriting existant. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the write cache of an earlier case could answer "value already recorded" and
    // skip the write.
    Data::ClearCaches();
    WriteFile(kBank, c.before);
    StartLog();
    Data::Set("People", c.key, c.value);
    EXPECT_EQ(ReadFile(kBank), c.after);
    // Serial 1 and swap serial 2 appear only in the rewrite cases; appends and in-place writes log
    // 0 for both.
    EXPECT_EQ(LastSetLines(), c.log);
  }
}

TEST(Set, InPlaceWriteKeepsTheLengthAndQueryTrimsThePadding) {
  WriteFile(kBank, "k=abcd\r\n");
  Data::Set(kBank, "k", "abc");
  // "k=abc \r\n" is still 8 bytes: the padding keeps the line's length.
  EXPECT_EQ(ReadFile(kBank).size(), 8u);
  // Clearing the caches makes Query read the trimmed value from the file itself.
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kBank, "k"), "abc");
}

TEST(Set, MissingDatabankIsCreatedWithJustTheEntry) {
  Data::Set(kBank, "k", "v");
  EXPECT_EQ(ReadFile(kBank), "k=v\r\n");
  // A blank value for a databank that does not exist removes nothing and creates no file.
  Data::Set("C:\\Program\\Other", "k", " ");
  EXPECT_FALSE(Exists("C:\\Program\\Other"));
}

TEST(Set, SameValueInAnotherCaseIsReadBackInTheNewCaseBySameProgram) {
  WriteFile(kBank, "k=Red\r\n");
  Data::Set(kBank, "k", "RED");
  // The file keeps "Red", because the values match regardless of case.
  EXPECT_EQ(ReadFile(kBank), "k=Red\r\n");
  // Query answers "RED", the value that Set remembered, not the file's "Red".
  EXPECT_EQ(Data::Query(kBank, "k"), "RED");
}

TEST(Set, SameValueWithTheFileUnchangedIsAnsweredByTheWriteCache) {
  WriteFile(kBank, "a=1\r\n");
  Data::Set("People", "k", "v");
  StartLog();
  // The key and value are trimmed before the write cache is consulted. The log line names the
  // resolved path, not "People".
  Data::Set("People", " k ", " v ");
  EXPECT_EQ(LogTexts(), Texts{"Database C:\\Program\\People Set [k] ==>> DeCached from write "
                              "cache [v] value already recorded"});
}

TEST(Set, RefusedCallsChangeNothingAndLogNothing) {
  WriteFile(kBank, "a=1\r\n");
  StartLog();
  struct Refused {
    const char* databank;
    const char* key;
    const char* value;
  } cases[] = {
      {"  ", "k", "v"},
      {kBank, "  ", "v"},
      {"C:\\Program\\", "k", "v"},
      {"People\\", "k", "v"},
      // One entry is one line: a line break or an "=" in the key would write other entries.
      {kBank, "k=x", "v"},
      {kBank, "k", "v\r\nInjected=1"},
      {kBank, "k\nx", "v"},
  };
  // Each call is refused before any lock or log line, so neither the file nor the log changes.
  for (const Refused& c : cases) Data::Set(c.databank, c.key, c.value);
  EXPECT_EQ(ReadFile(kBank), "a=1\r\n");
  EXPECT_EQ(LogTexts(), Texts{});
  // The checked Set says that they did not happen.
  for (const Refused& c : cases)
    EXPECT_FALSE(Data::SetChecked(c.databank, c.key, c.value).ok()) << c.key;
  EXPECT_EQ(ReadFile(kBank), "a=1\r\n");
}

TEST(Set, CheckedSetTellsWhetherTheEntryStandsAsAsked) {
  WriteFile(kBank, "a=1\r\n");
  struct Case {
    const char* databank;
    const char* key;
    const char* value;
    bool done;
  } cases[] = {
      {kBank, "b", "2", true},             // appended
      {kBank, "a", "3", true},             // written in place
      {kBank, "a", "a longer one", true},  // rewritten
      {kBank, "a", "a longer one", true},  // already recorded
      {kBank, "b", "", true},              // removed
      {"C:\\Nowhere\\Bank", "k", "v", false},
      {"Z:\\proc\\nope", "k", "v", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Data::SetChecked(c.databank, c.key, c.value).ok(), c.done)
        << c.databank << " " << c.key << "=" << c.value;
  // By the end, b has been appended and removed again, and a holds the long value from the
  // rewrite.
  EXPECT_EQ(ReadFile(kBank), "a=a longer one\r\n");
}

TEST(Set, AppendAfterALastLineWithoutTerminatorStartsANewLine) {
  WriteFile(kBank, "a=1\r\nb=2");
  Data::Set(kBank, "c", "3");
  // A line end is written before the new entry, so b=2 and c=3 stay separate entries.
  EXPECT_EQ(ReadFile(kBank), "a=1\r\nb=2\r\nc=3\r\n");
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kBank, "b"), "2");
  EXPECT_EQ(Data::Query(kBank, "c"), "3");
}

TEST(Set, InPlaceWriteIsNotMisplacedByBareLineFeeds) {
  // Counted with CR LF per line, the key's line would seem two bytes further on.
  WriteFile(kBank, "a=1\nb=2\nk=old\n");
  // The in-place write uses the key line's byte offset from the scan, so lines ending in a bare LF
  // are hit at the right place.
  Data::Set(kBank, "k", "new");
  EXPECT_EQ(ReadFile(kBank), "a=1\nb=2\nk=new\n");
}

TEST(Set, FailedAppendIsNeverReadBackFromAMissingFile) {
  // A folder that does not exist: the append is lost, the write cache still records it, and a
  // missing file never answers from a cache.
  Data::Set("C:\\Nowhere\\Bank", "k", "v");
  EXPECT_EQ(Data::Query("C:\\Nowhere\\Bank", "k"), "");
}

TEST(Set, AFolderOfTheDatabanksNameIsNeverMovedAway) {
  std::filesystem::create_directories(platform::HostPath("C:\\Program\\Game\\Inside"));
  // A removing Set and a RemoveAllSerials on a path that names a folder must both leave the folder
  // and its contents in place.
  Data::Set("C:\\Program\\Game", "k", "");
  Data::RemoveAllSerials("C:\\Program\\Game", "k");
  EXPECT_TRUE(std::filesystem::is_directory(platform::HostPath("C:\\Program\\Game\\Inside")));
}

}  // namespace
}  // namespace datatest

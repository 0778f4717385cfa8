// CountLines and QueryByLineNumber.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"

namespace datatest {
namespace {

// A line to ask for by its number from 1, and the key and value expected, both empty when the line
// holds no entry.
struct Line {
  int32_t n;
  const char* key;
  const char* value;
};

TEST(LineAccess, CountsLinesAndAnswersLinesByNumber) {
  // A file's bytes, what CountLines should give, and lines to query. A blank line at the end is
  // not counted, but blank lines between entries are: the fifth case counts 4.
  struct Case {
    const char* file;
    int32_t count;
    std::vector<Line> lines;
  } cases[] = {
      {"a=1\r\nb=2\r\n", 2, {{1, "a", "1"}, {2, "b", "2"}, {3, "", ""}}},
      {"a=1\r\nb=2\r\n\r\n", 2, {{2, "b", "2"}, {3, "", ""}}},
      {"a=1\r\nb=2", 2, {{2, "b", "2"}}},
      {"# comment\r\n x = 5 \r\n", 2, {{1, "", ""}, {2, "x", "5"}}},
      {"a=1\r\n   \r\n\r\nb=2\r\n", 4, {{2, "", ""}, {3, "", ""}, {4, "b", "2"}}},
      {"a=1\r\n", 1, {{0, "", ""}, {-1, "", ""}}},
      {"f=x=1\r\n", 1, {{1, "f", "x=1"}}},
      {"", 0, {{1, "", ""}}},
  };
  for (const Case& c : cases) {
    // Cleared so that each case is answered from its own file and not from what was kept for the
    // case before.
    Data::ClearCaches();
    WriteFile(kBank, c.file);
    EXPECT_EQ(Data::CountLines(kBank), c.count) << c.file;
    for (const Line& line : c.lines) {
      Data::LinePair pair = Data::QueryByLineNumber(kBank, line.n);
      EXPECT_EQ(pair.Key, line.key) << c.file << " line " << line.n;
      EXPECT_EQ(pair.Value, line.value) << c.file << " line " << line.n;
    }
  }
  EXPECT_EQ(Data::CountLines("Missing"), 0);
  EXPECT_EQ(Data::QueryByLineNumber("Missing", 1).Key, "");
  // A name ending in a backslash gives the empty pair before any stamp is taken.
  EXPECT_EQ(Data::QueryByLineNumber("C:\\Program\\", 1).Key, "");
}

TEST(LineAccess, LogLinesOfReadsAndCacheHits) {
  WriteFile(kBank, "a = 1\r\nb=2\r\n");
  StartLog();
  Data::CountLines("People");
  Data::CountLines("People");
  Data::QueryByLineNumber("People", 1);
  Data::QueryByLineNumber("People", 1);
  Data::QueryByLineNumber("People", 7);
  EXPECT_EQ(LogTexts(), (Texts{"Database People serial 1(number of lines) ==>> [2]",
                               "Database People serial 1 QueryByLineNumber [1] ==>> [a=1]",
                               "Database People Query by linenumber [1] ==>> DeCached [a = 1]",
                               "Database People serial 1 QueryByLineNumber [7] ==>> [=]"}));
}

TEST(LineAccess, ReadingPastTheEndStoresTheLineCount) {
  WriteFile(kBank, "a=1\r\nb=2\r\n\r\n");
  StartLog();
  EXPECT_EQ(Data::QueryByLineNumber(kBank, 9).Key, "");
  EXPECT_EQ(Data::CountLines(kBank), 2);
  // The query past the end stored the count as it read, so CountLines found it in the cache and
  // logged nothing.
  EXPECT_EQ(LogTexts().size(), 1u);  // the count came from the cache
}

TEST(LineAccess, EmptyDatabankWritesNoLogLine) {
  // An empty file makes both calls return before any cache lookup or log line.
  WriteFile(kBank, "");
  StartLog();
  EXPECT_EQ(Data::CountLines(kBank), 0);
  EXPECT_EQ(Data::QueryByLineNumber(kBank, 1).Key, "");
  EXPECT_EQ(LogTexts(), Texts{});
}

}  // namespace
}  // namespace datatest

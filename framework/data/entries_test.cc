// FindEntry and RemoveEntry.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"

namespace datatest {
namespace {

TEST(FindEntry, FindsTheKeyOfTheLastValueHoldingTheText) {
  struct Case {
    const char* file;
    const char* text;
    const char* key;
  } cases[] = {
      {"a=red apple\r\nb=green apple\r\n", "APPLE", "b"},
      {"a=red apple\r\nb=green apple\r\n", " red ", "a"},
      {"a=red apple\r\nb=green apple\r\n", "pear", ""},
      {"apple=red\r\n", "apple", ""},
      {"f=x=1\r\n", "x=1", "f"},
      {"a=1\r\n b = 2\r\nc=\r\napple pie\r\n", "  ", "b"},
      {"a=1\r\nc= \r\n", "", "c"},  // the value part " " is not empty
  };
  for (const Case& c : cases) {
    WriteFile(kBank, c.file);
    EXPECT_EQ(Data::FindEntry(kBank, c.text), c.key) << c.file << " / " << c.text;
  }
}

TEST(FindEntry, LogsItsFileNumberAndTheTextsAsGiven) {
  WriteFile(kBank, "a=red\r\n");
  StartLog();
  // The texts are logged untrimmed. The serial is 1 for the existing file and 0 for the missing
  // one.
  Data::FindEntry("People", " red ");
  Data::FindEntry("Missing", "red");
  EXPECT_EQ(LogTexts(), (Texts{"Database People serial 1 FindEntry [ red ] ==>> [a]",
                               "Database Missing serial 0 FindEntry [red] ==>> []"}));
}

TEST(RemoveEntry, RemovesEveryLineOfTheKeyAndTheRewritesLitter) {
  struct Case {
    const char* before;
    const char* key;
    const char* after;
  } cases[] = {
      {"k=1\r\na=2\r\nK = 2\r\n", "k", "a=2\r\n"},
      {"a=1\r\n\r\nb=\r\n=c\r\nnote\r\n", "missing", "a=1\r\nnote\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile(kBank, c.before);
    Data::RemoveEntry(kBank, c.key);
    EXPECT_EQ(ReadFile(kBank), c.after) << c.before;
  }
}

TEST(RemoveEntry, LogsFirstAndLeavesAMissingDatabankMissing) {
  StartLog();
  Data::RemoveEntry("Missing", "k");
  EXPECT_FALSE(Exists("C:\\Program\\Missing"));
  Texts texts = LogTexts();
  // RemoveEntry logs its own record first, then the records of the inner Set with an empty value
  // follow.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "Database Missing serial 0 RemoveEntry [k]");
  EXPECT_EQ(texts[2], "Database Missing serial 0 Set [k], []");
}

}  // namespace
}  // namespace datatest

// Serial lists: appending, adding under a number, finding and removing members.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"

namespace datatest {
namespace {

// Three members, Object1 to Object3, holding a, b and c, each line ending in CR LF. Most cases
// start from this list.
const char kList[] = "Object1=a\r\nObject2=b\r\nObject3=c\r\n";

// The values of the list's members 1, 2, ... as Query answers them.
Texts Members(const std::string& prefix = "Object") {
  Texts values;
  // The loop has no upper bound; it reads Object1, Object2 and so on until Query gives an empty
  // answer.
  for (int n = 1;; ++n) {
    std::string value = Data::Query(kBank, prefix + std::to_string(n));
    // An empty answer ends the run, so members past a gap are never returned. For
    // "Object1=a\r\nObject3=c\r\n" this yields {"a"}.
    if (value.empty()) return values;
    values.push_back(value);
  }
}

TEST(AppendSerial, AppendsUnderTheNextNumberAndRemembersIt) {
  WriteFile(kBank, "other=1\r\n");
  StartLog();
  Data::AppendSerial("People", "Color", "red");
  // `first` counts the log lines up to the end of the first append, so texts[first] is the first
  // line the second append writes.
  size_t first = LogTexts().size();
  Data::AppendSerial("People", "Color", "blue");
  EXPECT_EQ(ReadFile(kBank), "other=1\r\nColor1=red\r\nColor2=blue\r\n");
  // The second number came from the serial cache: no Query line between the two.
  Texts texts = LogTexts();
  // Five lines: the Append line plus the four lines of one Set. A Query for the next number would
  // have added a line.
  ASSERT_EQ(texts.size(), first + 5);
  EXPECT_EQ(texts[first], "Database People Append serial [Color] [blue]");
  // Serial 0 is the value the Set log shows for an append; the Set log only shows a nonzero serial
  // after a rewrite.
  EXPECT_EQ(texts[first + 1], "Database People serial 0 Set [Color2], [blue]");
}

TEST(SimpleAddSerial, PutsTheValueUnderTheNumberAsTheLastLine) {
  WriteFile(kBank, "Object1=a\r\n");
  // The prefix is trimmed to "Object", but the value keeps its trailing space. Number 3 is used as
  // given, even though 2 is free, and the line goes at the end.
  Data::SimpleAddSerial(kBank, " Object ", "c ", 3);
  EXPECT_EQ(ReadFile(kBank), "Object1=a\r\nObject3=c \r\n");
  // NextFreeSerial answers with the lowest number that has no member (2 here), not one past the
  // highest (which would be 4).
  EXPECT_EQ(Data::NextFreeSerial(kBank, "Object"), 2);
  Data::AppendSerial(kBank, "Object", "b");
  // The append fills the hole at 2, so the run 1..3 is unbroken and Members reads all three
  // values.
  EXPECT_EQ(Members(), (Texts{"a", "b", "c"}));

  WriteFile(kBank, "Object1=a\r\nObject2=b\r\nz=1\r\n");
  StartLog();
  Data::SimpleAddSerial("People", "Object", "B2", 2);
  // The existing Object2 line is taken out, and the new one becomes the file's last line, after
  // z=1.
  EXPECT_EQ(ReadFile(kBank), "Object1=a\r\nz=1\r\nObject2=B2\r\n");
  // Serial 1 matches the Set log of a rewrite by the standard method.
  EXPECT_EQ(LogTexts().back(), "Database People serial 1 SimpleAddSerial [Object], [B2]");
  // A negative number is accepted and becomes part of the key, giving "Object-1".
  Data::SimpleAddSerial("People", "Object", "minus", -1);
  EXPECT_EQ(Data::Query(kBank, "Object-1"), "minus");
}

TEST(SimpleAddSerial, RefusesTextThatWouldWriteOtherEntries) {
  WriteFile(kBank, "Object1=a\r\n");
  // Both calls are refused: a line break in the value or an "=" in the prefix would write more
  // than one entry.
  Data::SimpleAddSerial(kBank, "Object", "x\r\nInjected=1", 2);
  Data::SimpleAddSerial(kBank, "Ob=ject", "x", 2);
  EXPECT_EQ(ReadFile(kBank), "Object1=a\r\n");
}

TEST(SimpleAddSerial, NeverContinuesALastLineWithoutTerminator) {
  // Without its temp dir the removal cannot rewrite the databank, which keeps its open last line.
  setenv("ZUN", "C:\\NoSuchFolder", 1);
  WriteFile(kBank, "Object1=a");
  // The open line cannot be rewritten, so the member is appended after it. A line end goes first,
  // so "Object1=a" and "Object2=b" do not join into one line.
  Data::SimpleAddSerial(kBank, "Object", "b", 2);
  EXPECT_EQ(ReadFile(kBank), "Object1=a\r\nObject2=b\r\n");
}

// Matching ignores letter case and surrounding spaces, in both the prefix and the value. When
// several keys hold the value, the last one wins. A key that only contains the prefix
// (GameObject7), or any key for a blank prefix, is named, but its number is 0.
TEST(FindSerial, FindsTheLastMemberHoldingTheValue) {
  struct Case {
    const char* file;
    const char* prefix;
    const char* value;
    const char* key;
    int32_t number;
  } cases[] = {
      {kList, "Object", "B", "Object2", 2},
      {kList, "object", " c ", "Object3", 3},
      {kList, "Object", "d", "", 0},
      {"Object1=x\r\nObject2=y\r\nObject3=x\r\n", "Object", "x", "Object3", 3},
      {"GameObject7=x\r\nA=x\r\n", "Object", "x", "GameObject7", 0},
      {"Object1=x\r\n =x\r\nother=x\r\n", "  ", "x", "other", 0},
      {"Object12=x\r\n", "Object", "x", "Object12", 12},
  };
  for (const Case& c : cases) {
    WriteFile(kBank, c.file);
    // The blank-prefix case skips " =x", whose key is blank, and names "other", the last keyed
    // line holding x.
    EXPECT_EQ(Data::FindSerial(kBank, c.prefix, c.value), c.key) << c.file << " " << c.value;
    // The number comes from the key only when it is the prefix followed by digits: Object12 gives
    // 12.
    EXPECT_EQ(Data::FindSerialNumber(kBank, c.prefix, c.value), c.number) << c.file;
  }
  StartLog();
  Data::FindSerial("People", "Object", "x");
  Data::FindSerial("Missing", "Object", "x");
  // A databank that exists logs serial 1 and the key found; a missing one logs serial 0 and an
  // empty key.
  EXPECT_EQ(LogTexts(), (Texts{"Database People serial 1 FindSerial ==>> [Object12]",
                               "Database Missing serial 0 FindSerial ==>> []"}));
}

// The last member moves into the hole, so removing "a" from a, b, c leaves c, b. "C" matches "c"
// regardless of case.
TEST(RemoveSerial, MovesTheLastMemberIntoTheHole) {
  struct Case {
    const char* file;
    const char* value;
    Texts members;
  } cases[] = {
      {kList, "b", {"a", "c"}},
      {kList, "C", {"a", "b"}},
      {kList, "a", {"c", "b"}},
      {"Object1=a\r\n", "a", {}},
      // The value lies in a key outside the run too: the member that holds it goes.
      {"Object1=a\r\nObject2=b\r\nObject3=c\r\nGameObject7=b\r\n", "b", {"a", "c"}},
  };
  for (const Case& c : cases) {
    // Each case starts without answers cached from the previous case's file.
    Data::ClearCaches();
    WriteFile(kBank, c.file);
    Data::RemoveSerial(kBank, "Object", c.value);
    EXPECT_EQ(Members(), c.members) << c.file << " " << c.value;
  }
}

// The last member's value is written under the key as stored (OBJECT2 keeps its capitals). Then
// the last member is removed through a rewrite, logged as an empty Set with serial 1.
TEST(RemoveSerial, WritesTheLastValueUnderTheKeyThatFindSerialNames) {
  struct Case {
    const char* value;
    const char* after;
    Texts writes;  // the Set and RemoveEntry lines of the log
  } cases[] = {
      {"b",
       "Object1=a\r\nOBJECT2=c\r\n",
       {"Database People serial 0 Set [OBJECT2], [c]",
        "Database People serial 0 RemoveEntry [Object3]",
        "Database People serial 1 Set [Object3], []"}},
      // The value in the last member: its own value is written back unchanged, then it goes.
      {"c",
       "Object1=a\r\nOBJECT2=b\r\n",
       {"Database People serial 0 Set [Object3], [c]",
        "Database People serial 0 RemoveEntry [Object3]",
        "Database People serial 1 Set [Object3], []"}},
  };
  for (const Case& c : cases) {
    Data::ClearCaches();
    WriteFile(kBank, "Object1=a\r\nOBJECT2=b\r\nObject3=c\r\n");
    StartLog();
    Data::RemoveSerial("People", "Object", c.value);
    EXPECT_EQ(ReadFile(kBank), c.after) << c.value;
    Texts writes;
    // Only the write lines are compared; the other log lines of each Set are left out.
    for (const std::string& text : LogTexts())
      if (text.find(" Set [") != std::string::npos ||
          text.find(" RemoveEntry [") != std::string::npos)
        writes.push_back(text);
    EXPECT_EQ(writes, c.writes) << c.value;
  }
}

TEST(RemoveSerial, AValueTheListDoesNotHoldChangesNothing) {
  struct Case {
    const char* file;
    const char* value;
  } cases[] = {
      {kList, "d"},
      {"Object1=a\r\n", "b"},
      {"Object1=a\r\nObject2=b\r\nGameObject7=z\r\n", "z"},
      {"Object1=a\r\nObject2=b\r\nObject5=z\r\n", "z"},  // behind a gap, outside the list
  };
  // The file must stay byte for byte as it was. Values held past a gap, or under a key that only
  // contains the prefix, are outside the list.
  for (const Case& c : cases) {
    Data::ClearCaches();
    WriteFile(kBank, c.file);
    Data::RemoveSerial(kBank, "Object", c.value);
    EXPECT_EQ(ReadFile(kBank), c.file) << c.value;
  }
}

// Member n is replaced by the last member: removing 1 from a, b, c leaves c, b. Removing the last
// member simply shortens the run.
TEST(RemoveSerialNumber, RemovesMemberNAndKeepsTheRunUnbroken) {
  struct Case {
    int32_t number;
    Texts members;
  } cases[] = {
      {1, {"c", "b"}},
      {2, {"a", "c"}},
      {3, {"a", "b"}},
  };
  for (const Case& c : cases) {
    Data::ClearCaches();
    WriteFile(kBank, kList);
    Data::RemoveSerialNumber(kBank, "Object", c.number);
    EXPECT_EQ(Members(), c.members) << c.number;
  }
  WriteFile(kBank, "Object1=a\r\n");
  Data::RemoveSerialNumber(kBank, "Object", 1);
  EXPECT_EQ(Members(), Texts{});
}

TEST(RemoveSerialNumber, ANumberOutsideTheListChangesNothing) {
  // Zero, negative numbers and numbers past the last member leave the file untouched.
  for (int32_t number : {0, -1, 4, 5}) {
    Data::ClearCaches();
    WriteFile(kBank, kList);
    Data::RemoveSerialNumber(kBank, "Object", number);
    EXPECT_EQ(ReadFile(kBank), kList) << number;
  }
  WriteFile(kBank, "Object1=a\r\n");
  Data::RemoveSerialNumber(kBank, "Object", 2);
  EXPECT_EQ(ReadFile(kBank), "Object1=a\r\n");
}

TEST(RemoveAllSerials, RemovesEveryKeyHoldingThePrefixInOneRewrite) {
  // Keys matching the prefix regardless of case: Object1, Object and GameObject7. The blank line,
  // "other=1", "empty=" and the keyless "note" all stay.
  WriteFile(kBank, "Object1=a\r\n\r\nObject=x\r\nGameObject7=y\r\nother=1\r\nempty=\r\nnote\r\n");
  StartLog();
  Data::RemoveAllSerials("People", " object ");
  EXPECT_EQ(ReadFile(kBank), "\r\nother=1\r\nempty=\r\nnote\r\n");
  Texts texts = LogTexts();
  // Three lines: an unchecked first line, the call itself, and the swap line of the rewrite.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "Database People serial 1 RemoveAllSerials [ object ]");
  EXPECT_EQ(texts[2], "Swap serial 2 RemoveAllSerials");
}

TEST(RemoveAllSerials, EmptyPrefixTakesEveryLineWithAKey) {
  // With an empty prefix, "a=1" goes. The blank key "=x", the line without "=" and the blank line
  // stay.
  WriteFile(kBank, "a=1\r\n=x\r\nnote\r\n\r\n");
  Data::RemoveAllSerials(kBank, "");
  EXPECT_EQ(ReadFile(kBank), "=x\r\nnote\r\n\r\n");
}

TEST(RemoveAllSerials, MissingDatabankIsReported) {
  StartLog();
  Data::RemoveAllSerials("Missing", "Object");
  EXPECT_EQ(LogTexts().back(),
            "Database Missing serial 0 RemoveAllSerials [Object] DATABANK NOT FOUND!!");
  // A databank that is not found is reported but never created.
  EXPECT_FALSE(Exists("C:\\Program\\Missing"));
}

}  // namespace
}  // namespace datatest

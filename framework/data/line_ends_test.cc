// Databanks written by something else: whatever ends their lines (CR LF, bare LF, bare CR, nothing
// at the end), a write changes only the bytes of its own entry.
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"

namespace datatest {
namespace {

// One style of line end, with the name that SCOPED_TRACE prints so that a failure shows which
// style broke.
struct LineEnd {
  const char* name;
  const char* end;
};
const LineEnd kLineEnds[] = {{"CR LF", "\r\n"}, {"bare LF", "\n"}, {"bare CR", "\r"}};

// k1=aa ... k9=ii, each line ended by `end`.
std::string NineLines(const std::string& end) {
  std::string bytes;
  for (int i = 1; i <= 9; ++i)
    bytes += "k" + std::to_string(i) + "=" + std::string(2, static_cast<char>('a' + i - 1)) + end;
  return bytes;
}

TEST(LineEnds, InPlaceWriteChangesOnlyItsOwnEntry) {
  for (const LineEnd& style : kLineEnds) {
    SCOPED_TRACE(style.name);
    // Cleared for each style, so that no answer kept for the previous style's file is given for
    // this one.
    Data::ClearCaches();
    std::string before = NineLines(style.end);
    WriteFile(kBank, before);
    // "zz" is as long as "gg", so the expected file is the old one with only those five bytes
    // changed and every foreign line end kept.
    Data::Set(kBank, "k7", "zz");
    std::string after = before;
    after.replace(after.find("k7=gg"), 5, "k7=zz");
    EXPECT_EQ(ReadFile(kBank), after);
    // Cleared again so the queries read the file anew; the neighbours k6 and k8 show the lines
    // around the write still read as before.
    Data::ClearCaches();
    EXPECT_EQ(Data::Query(kBank, "k7"), "zz");
    EXPECT_EQ(Data::Query(kBank, "k8"), "hh");
    EXPECT_EQ(Data::Query(kBank, "k6"), "ff");
  }
}

TEST(LineEnds, EveryKeyReadsAndAnAppendStartsALineOfItsOwn) {
  for (const LineEnd& style : kLineEnds) {
    for (bool last_terminated : {true, false}) {
      SCOPED_TRACE(std::string(style.name) + (last_terminated ? "" : ", last line open"));
      Data::ClearCaches();
      std::string before = NineLines(style.end);
      // Drops the last line end: with CR LF the 63 bytes of nine lines become 61, and "k9=ii" is
      // left open.
      if (!last_terminated) before.resize(before.size() - std::string(style.end).size());
      WriteFile(kBank, before);
      Data::Set(kBank, "b", "1");
      // An open last line gets CR LF first, so "b=1" starts a line of its own instead of running
      // on from "k9=ii".
      EXPECT_EQ(ReadFile(kBank), before + (last_terminated ? "" : "\r\n") + "b=1\r\n");
      Data::ClearCaches();
      for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(Data::Query(kBank, "k" + std::to_string(i)),
                  std::string(2, static_cast<char>('a' + i - 1)));
      EXPECT_EQ(Data::Query(kBank, "b"), "1");
      // Nine old lines and the appended one, whatever ended the old ones.
      EXPECT_EQ(Data::CountLines(kBank), 10);
    }
  }
}

TEST(LineEnds, RewriteKeepsEveryOtherEntryAndEndsEachLineWithCrLf) {
  for (const LineEnd& style : kLineEnds) {
    SCOPED_TRACE(style.name);
    Data::ClearCaches();
    WriteFile(kBank, NineLines(style.end));
    // "longer" does not fit the two bytes of "bb": the expected file drops k2's line, puts the
    // entry at the end and ends every line with CR LF.
    Data::Set(kBank, "k2", "longer");
    std::string expected;
    for (int i = 1; i <= 9; ++i)
      if (i != 2)
        expected +=
            "k" + std::to_string(i) + "=" + std::string(2, static_cast<char>('a' + i - 1)) + "\r\n";
    EXPECT_EQ(ReadFile(kBank), expected + "k2=longer\r\n");
  }
}

TEST(LineEnds, AValueBeforeABareCrAtTheEndKeepsNoCr) {
  // The only line ends in a lone CR; "a" must still read "223" after an append has put "b=1"
  // behind it.
  WriteFile(kBank, "a=223\r");
  Data::Set(kBank, "b", "1");
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kBank, "a"), "223");
  EXPECT_EQ(Data::Query(kBank, "b"), "1");
}

// Keys, values and serial prefixes compare by one capital rule, Windows-1252: "caf\xe9" (cafe with
// e acute) and "CAF\xc9" are one key.
TEST(Capitals, AccentedLettersCompareWithoutRegardToCase) {
  WriteFile(kBank, "caf\xe9=1\r\nList1=Cr\xe8me\r\n");
  EXPECT_EQ(Data::Query(kBank, "CAF\xc9"), "1");
  Data::Set(kBank, "CAF\xc9", "2");
  EXPECT_EQ(ReadFile(kBank), "caf\xe9=2\r\nList1=Cr\xe8me\r\n");
  // FindSerial matches both the prefix and the value by the same capital rule and gives the key as
  // the file spells it.
  EXPECT_EQ(Data::FindSerial(kBank, "LIST", "CR\xc8ME"), "List1");
  Data::RemoveEntry(kBank, "CAF\xc9");
  EXPECT_EQ(ReadFile(kBank), "List1=Cr\xe8me\r\n");
  // The prefix in small letters still takes "List1", which leaves the file empty.
  Data::RemoveAllSerials(kBank, "list");
  EXPECT_EQ(ReadFile(kBank), "");
}

TEST(AppendSerial, NeverOverwritesAMemberBehindAGapThatTheAppendClosed) {
  Data::AppendSerial(kBank, "N", "one");
  Data::SimpleAddSerial(kBank, "N", "three", 3);
  // Member 1 exists and 3 was added by number, so this append takes the gap at 2; the next append
  // must then go to 4 and leave "three" alone.
  Data::AppendSerial(kBank, "N", "two");
  Data::AppendSerial(kBank, "N", "four");
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kBank, "N1"), "one");
  EXPECT_EQ(Data::Query(kBank, "N2"), "two");
  EXPECT_EQ(Data::Query(kBank, "N3"), "three");
  EXPECT_EQ(Data::Query(kBank, "N4"), "four");
}

}  // namespace
}  // namespace datatest

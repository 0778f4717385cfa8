// The key index a program keeps of a databank: invisible, always answering what a read of the file
// would, whoever changed the file and however quickly.
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "tests/support/child_process.h"

namespace datatest {
namespace {

TEST(KeyIndex, AnotherProgramsChangeOfTheSameSizeAtOnceIsSeen) {
  WriteFile(kBank, "a=1111\r\nb=2222\r\n");
  for (int round = 0; round < 20; ++round) {
    std::string mine = std::string(4, static_cast<char>('a' + round % 26));
    std::string theirs = std::to_string(1000 + round);
    Data::Set(kBank, "a", mine);
    EXPECT_EQ(Data::Query(kBank, "a"), mine);
    EXPECT_EQ(Data::Query(kBank, "b").size(), 4u);
    // Same length, same inode, within the same tick of the file's time stamp as often as not.
    ASSERT_EQ(child::Wait(child::Fork([&] {
                Data::Set(kBank, "a", theirs);
                Data::Set(kBank, "b", theirs);
              })),
              0);
    EXPECT_EQ(Data::Query(kBank, "a"), theirs) << round;
    EXPECT_EQ(Data::Query(kBank, "b"), theirs) << round;
  }
}

TEST(KeyIndex, TheProgramsOwnWritesAreSeenAtOnce) {
  WriteFile(kBank, "a=1\r\nb=22\r\nc=333\r\n");
  EXPECT_EQ(Data::Query(kBank, "c"), "333");
  Data::Set(kBank, "b", "9");       // in place
  Data::Set(kBank, "d", "4");       // appended
  Data::Set(kBank, "a", "longer");  // rewritten
  Data::Decache("b");
  Data::Decache("d");
  Data::Decache("a");
  EXPECT_EQ(Data::Query(kBank, "b"), "9");
  EXPECT_EQ(Data::Query(kBank, "c"), "333");
  EXPECT_EQ(Data::Query(kBank, "d"), "4");
  EXPECT_EQ(Data::Query(kBank, "a"), "longer");
  EXPECT_EQ(Data::CountLines(kBank), 4);
  Data::LinePair last = Data::QueryByLineNumber(kBank, 4);
  EXPECT_EQ(last.Key, "a");
  EXPECT_EQ(last.Value, "longer");
  EXPECT_EQ(ReadFile(kBank), "b=9 \r\nc=333\r\nd=4\r\na=longer\r\n");
}

TEST(KeyIndex, AFileThatIsNoDatabankIsReadAndWrittenAsBytes) {
  // Binary bytes, NULs included, and one line of 10 MB without an "=".
  std::string bytes("\0\x01\xff=\0k=\0", 9);
  bytes += std::string(10 * 1024 * 1024, 'x');
  WriteFile(kBank, bytes);
  EXPECT_EQ(Data::Query(kBank, "k"), "");
  EXPECT_EQ(Data::CountLines(kBank), 1);
  Data::Set(kBank, "k", "v");
  EXPECT_EQ(ReadFile(kBank), bytes + "\r\nk=v\r\n");
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kBank, "k"), "v");
  EXPECT_EQ(Data::CountLines(kBank), 2);
}

}  // namespace
}  // namespace datatest

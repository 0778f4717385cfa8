#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/platform/files.h"
#include "framework/status/status.h"
#include "tests/support/test_env.h"

namespace {

// A STATUS databank with a local ID, found through the master databank.
void GiveLocalID(const std::string& id) {
  testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), "STATUS=C:\\Temp\\STATUS\r\n");
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\STATUS"), "Local ID=" + id + "\r\n");
}

TEST(AddSourceHeader, PutsTheSourceLineInFront) {
  std::string source = "10.0.0.7";
  EXPECT_EQ(File::AddSourceHeader(source, "END TURN"), "SET SOURCE = 10.0.0.7\r\nEND TURN");
  EXPECT_EQ(source, "10.0.0.7");
  // The source is written unchanged, blanks included; no local ID is needed for it.
  source = " 10.0.0.8 ";
  EXPECT_EQ(File::AddSourceHeader(source, "x"), "SET SOURCE =  10.0.0.8 \r\nx");
  EXPECT_FALSE(platform::FileExists("C:\\FileLoc"));
}

TEST(AddSourceHeader, NoParticularComputerBecomesTheLocalID) {
  GiveLocalID("192.168.1.5");
  for (const char* given : {"0.0.0.0", "  0.0.0.0 ", "", "   "}) {
    std::string source = given;
    EXPECT_EQ(File::AddSourceHeader(source, "hi"), "SET SOURCE = 192.168.1.5\r\nhi") << given;
    EXPECT_EQ(source, "192.168.1.5") << given;
  }
}

TEST(AddSourceHeader, BlankTextGivesNothing) {
  for (const char* text : {"", "   "}) {
    std::string source = "10.0.0.7";
    EXPECT_EQ(File::AddSourceHeader(source, text), "");
  }
}

TEST(ParseSourceHeader, SplitsSourceAndMessage) {
  struct Case {
    const char* text;
    const char* source;
    const char* message;
  } cases[] = {
      {"SET SOURCE = 10.0.0.7\r\nEND TURN\r\n", "10.0.0.7", "END TURN"},
      {"set source=10.0.0.7\r\nx", "10.0.0.7", "x"},
      {"Set Source =   a b  \r\n  msg  ", "a b", "msg"},
      // Only one leading and one trailing line break go.
      {"SET SOURCE = s\r\n\r\n\r\nline 1\r\nline 2\r\n\r\n", "s", "\r\nline 1\r\nline 2\r\n"},
      {"SET SOURCE = s\r\none\r\ntwo", "s", "one\r\ntwo"},
      // Malformed headers: a source that cannot be cut out stays empty.
      {"SET SOURCE 10.0.0.7\r\nmsg", "", "msg"},
      {"SET SOURCE\r\nmsg = x", "", "msg = x"},
      {"SET SOURCE = 10.0.0.7", "10.0.0.7", ""},
  };
  for (const Case& c : cases) {
    Data::LinePair pair = File::ParseSourceHeader(c.text);
    EXPECT_EQ(pair.Key, c.source) << c.text;
    EXPECT_EQ(pair.Value, c.message) << c.text;
  }
  // None of these needed the local ID.
  EXPECT_FALSE(platform::FileExists("C:\\FileLoc"));
}

TEST(ParseSourceHeader, TextWithoutKeywordComesFromThisComputer) {
  GiveLocalID("192.168.1.5");
  for (const char* text : {"END TURN", "say SET SOURCE = x\r\ny", "SET SOURC"}) {
    Data::LinePair pair = File::ParseSourceHeader(text);
    EXPECT_EQ(pair.Key, "192.168.1.5") << text;
    EXPECT_EQ(pair.Value, text);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"

namespace {

using iotest::EntryTexts;
using iotest::kCityQueue;
using iotest::kLocalID;
using iotest::kRouterQueue;
using iotest::LogTexts;

class ReceiveTest : public iotest::ConsoleTest {};

// The first call finds no key, registers "<program folder>\<name>.<word>.POF" and returns ""
// without creating the file; the second call reads the entry written there.
TEST_F(ReceiveTest, FirstCallRegistersTheDefaultQueue) {
  struct Case {
    int32_t type;
    std::string key;
    std::string file;
  };
  const std::vector<Case> cases = {
      {0, "Vorrik Combat interface", "C:\\Program\\Vorrik Combat.interface.POF"},
      {1, "Vorrik Combat outbox", "C:\\Program\\Vorrik Combat.outbox.POF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(IO::ReceiveMessage("Vorrik Combat", c.type), "");
    EXPECT_EQ(Data::Query("C:\\FileLoc", c.key), c.file);
    EXPECT_FALSE(platform::FileExists(c.file));  // the first delivery creates it

    File::WriteEntry(c.file, "SET SOURCE = 10.0.0.7\r\nhello");
    EXPECT_EQ(IO::ReceiveMessage("Vorrik Combat", c.type), "hello");
  }
}

// Types other than 0 and 1 return before any lookup. The entry under the bare name stays queued,
// nothing is registered and no source is set.
TEST_F(ReceiveTest, OtherTypesHaveNoQueue) {
  // An entry under the bare name, which a key with a blank at its end would find.
  Data::Set("C:\\FileLoc", "Notes", "C:\\Temp\\notes.POF");
  File::WriteEntry("C:\\Temp\\notes.POF", "SET SOURCE = 10.0.0.7\r\nkeep me");
  for (const int32_t type : {2, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(IO::ReceiveMessage("Notes", type), "");
    EXPECT_EQ(IO::ReceiveMessage("Vorrik Combat", type), "");
  }
  EXPECT_EQ(EntryTexts("C:\\Temp\\notes.POF"),
            std::vector<std::string>{"SET SOURCE = 10.0.0.7\r\nkeep me\r\n"});
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Vorrik Combat"), "");
  EXPECT_EQ(IO::LastSource(), "");
}

TEST_F(ReceiveTest, DefaultQueueNameIsTrimmed) {
  // QueueKey joins the name as given and the word with a blank, which puts two blanks before
  // "interface"; only the file name uses the trimmed name.
  EXPECT_EQ(IO::ReceiveMessage(" Vorrik Combat ", 0), "");
  // The key keeps the name as given; the file name is trimmed.
  EXPECT_EQ(Data::Query("C:\\FileLoc", " Vorrik Combat  interface"),
            "C:\\Program\\Vorrik Combat.interface.POF");
}

// With the queue at length 0, the call returns at the length test before any read, so the earlier
// source stays and no record recreates the deleted log.
TEST_F(ReceiveTest, EmptyQueueChangesNothing) {
  IO::StartConsoleLog(false);
  File::WriteEntry(kCityQueue, "SET SOURCE = 10.0.0.7\r\nfirst");
  ASSERT_EQ(IO::ReceiveMessage("Vorrik City", 0), "first");
  platform::DeleteFile("C:\\Program\\Console_use.log");
  ASSERT_EQ(platform::FileLength(kCityQueue), 0);

  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "");
  EXPECT_EQ(IO::LastSource(), "10.0.0.7");
  EXPECT_FALSE(platform::FileExists("C:\\Program\\Console_use.log"));
}

struct ReceiveCase {
  const char* name;
  std::string entry;
  std::string message;
  std::string source;
};

TEST_F(ReceiveTest, SplitsSourceAndMessage) {
  const std::vector<ReceiveCase> cases = {
      {"header", "SET SOURCE = 10.0.0.7\r\nEND TURN", "END TURN", "10.0.0.7"},
      {"header in small letters", "set source=10.0.0.7\r\nx", "x", "10.0.0.7"},
      {"no header", "hello", "hello\r\n", "0.0.0.0"},
      {"two lines", "SET SOURCE = 10.0.0.7\r\na\r\nb", "a\r\nb", "10.0.0.7"},
      {"keyword further on", "note SET SOURCE = 10.0.0.7\r\nx",
       "note SET SOURCE = 10.0.0.7\r\nx\r\n", kLocalID},
      {"headerless ping is not answered", "!", "!\r\n", "0.0.0.0"},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    File::WriteEntry(kCityQueue, c.entry);
    EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), c.message);
    EXPECT_EQ(IO::LastSource(), c.source);
    EXPECT_EQ(platform::FileLength(kCityQueue), 0);
  }
  EXPECT_FALSE(platform::FileExists(kRouterQueue));
}

// The answer goes from an empty source, which becomes the local ID, to the ping's source; the
// received message comes back empty.
TEST_F(ReceiveTest, PingIsAnsweredToItsSource) {
  File::WriteEntry(kCityQueue, "SET SOURCE = 10.0.0.7\r\n !");
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "");
  EXPECT_EQ(IO::LastSource(), "10.0.0.7");
  EXPECT_EQ(EntryTexts(kRouterQueue),
            std::vector<std::string>{"SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] User:!!\r\n"});
}

TEST_F(ReceiveTest, EntriesComeOldestFirst) {
  File::WriteEntry(kCityQueue, "SET SOURCE = a\r\none");
  File::WriteEntry(kCityQueue, "SET SOURCE = b\r\ntwo");
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "one");
  EXPECT_EQ(IO::LastSource(), "a");
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "two");
  EXPECT_EQ(IO::LastSource(), "b");
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "");
}

// Two entry lines without text come before the real entry, and one call still hands over "END
// TURN" and empties the queue.
TEST_F(ReceiveTest, EntryWithoutTextDoesNotBlockTheQueue) {
  testenv::WriteHostFile(testenv::Host(kCityQueue),
                         "--- Entry by CFP Default on 01-02-2026 10:00:00\r\n"
                         "--- Entry by CFP Default on 01-02-2026 10:00:01\r\n"
                         "SET SOURCE = 10.0.0.7\r\nEND TURN\r\n");
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "END TURN");
  EXPECT_EQ(platform::FileLength(kCityQueue), 0);
}

TEST_F(ReceiveTest, ConsoleLogRecordsEachMessage) {
  struct Case {
    const char* name;
    std::string entry;
    std::string message;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"message",
       "SET SOURCE = 10.0.0.7\r\nEND TURN",
       "END TURN",
       {"Recieved [END TURN]", " Source = 10.0.0.7", " AppName = Vorrik City", " AppType = 0"}},
      // The answer's records come first, then those of the message, which is empty.
      {"ping",
       "SET SOURCE = 10.0.0.7\r\n!",
       "",
       {"Sent [SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] User:!!] to [C:\\Temp\\router.POF]",
        " SourceComputer = 10.0.0.1", " ToComputer = 10.0.0.7", " Text = User:!!", "Recieved []",
        " Source = 10.0.0.7", " AppName = Vorrik City", " AppType = 0"}},
  };
  // The switch stays on across cases. Deleting the log per case lets LogTexts see only one call's
  // records.
  IO::StartConsoleLog(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DeleteFile("C:\\Program\\Console_use.log");
    File::WriteEntry(kCityQueue, c.entry);
    ASSERT_EQ(IO::ReceiveMessage("Vorrik City", 0), c.message);
    EXPECT_EQ(LogTexts("C:\\Program\\Console_use.log"), c.records);
  }
}

TEST_F(ReceiveTest, EntryThatCannotBeRemovedIsHandedOutOnceItIs) {
  File::WriteEntry(kCityQueue, "SET SOURCE = 10.0.0.7\r\nEND TURN");
  // Another program that keeps the file open keeps the entry from being removed: it stays in
  // the queue and is not returned until the call that removes it.
  const int writer = platform::OpenFile(kCityQueue, platform::OpenMode::kAppend);
  ASSERT_NE(writer, 0);
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "");
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "");
  platform::CloseFile(writer);
  // Closing the handle lets the removal succeed, so the entry comes back once, and the next call
  // finds the queue empty.
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "END TURN");
  EXPECT_EQ(IO::ReceiveMessage("Vorrik City", 0), "");
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"

namespace {

using iotest::EntryTexts;
using iotest::kLocalID;
using iotest::kRouterQueue;
using iotest::LogTexts;

class SendTest : public iotest::ConsoleTest {};

// One row of the send table: the source, target and text passed in, the one entry expected in the
// queue, and what the source variable must hold after the call.
struct SendCase {
  const char* name;
  std::string source;
  std::string to;
  std::string text;
  std::string entry;         // text of the entry in the router's queue
  std::string source_after;  // the caller's source variable afterwards
};

TEST_F(SendTest, WritesSourceHeaderAndCommandLine) {
  const std::vector<SendCase> cases = {
      {"empty source and target", "", "", "Vorrik City: End turn",
       "SET SOURCE = 10.0.0.1\r\nDO Vorrik City: End turn\r\n", "10.0.0.1"},
      {"0.0.0.0 on both sides", "0.0.0.0", "0.0.0.0", "User:!!",
       "SET SOURCE = 10.0.0.1\r\nDO User:!!\r\n", "10.0.0.1"},
      {"blanks around 0.0.0.0 source", " 0.0.0.0 ", "", "x", "SET SOURCE = 10.0.0.1\r\nDO x\r\n",
       "10.0.0.1"},
      {"own source kept", "10.0.0.9", "", "x", "SET SOURCE = 10.0.0.9\r\nDO x\r\n", "10.0.0.9"},
      {"other computer", "", "10.0.0.7", "Vorrik combat: Attack",
       "SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] Vorrik combat: Attack\r\n", "10.0.0.1"},
      {"target with blanks is not 0.0.0.0", "", " 0.0.0.0 ", "x",
       "SET SOURCE = 10.0.0.1\r\nSENDTO [ 0.0.0.0 ] x\r\n", "10.0.0.1"},
      {"empty text still sent", "", "", "", "SET SOURCE = 10.0.0.1\r\nDO \r\n", "10.0.0.1"},
      {"empty text to another computer", "", "10.0.0.7", "",
       "SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] \r\n", "10.0.0.1"},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The queue is emptied before each case so that exactly one entry is expected, not the entries
    // of earlier rows as well.
    platform::DeleteFile(kRouterQueue);
    std::string source = c.source;
    IO::SendMessage(source, c.to, c.text);
    EXPECT_EQ(EntryTexts(kRouterQueue), std::vector<std::string>{c.entry});
    EXPECT_EQ(source, c.source_after);
  }
}

TEST_F(SendTest, SameMessageTwiceGivesTwoEntries) {
  std::string source;
  IO::SendMessage(source, "", "Vorrik City: End turn");
  IO::SendMessage(source, "", "Vorrik City: End turn");
  const std::string entry = "SET SOURCE = 10.0.0.1\r\nDO Vorrik City: End turn\r\n";
  EXPECT_EQ(EntryTexts(kRouterQueue), (std::vector<std::string>{entry, entry}));
}

// With the router-input setting blanked the target is empty. This checks that no queue file
// appears and that no stray .POF file is made in C:\Temp or C:\Program.
TEST_F(SendTest, WithoutRouterQueueNothingIsWritten) {
  Data::Set("C:\\FileLoc", "ZUNC PO Input", "");
  std::string source;
  IO::SendMessage(source, "", "Vorrik City: End turn");
  EXPECT_FALSE(platform::FileExists(kRouterQueue));
  EXPECT_TRUE(platform::ListFiles("C:\\Temp", "*.POF").empty());
  EXPECT_TRUE(platform::ListFiles("C:\\Program", "*.POF").empty());
}

// A send before StartConsoleLog leaves no log file. After it, each send adds four lines: the entry
// with its target, then the source, target and text.
TEST_F(SendTest, ConsoleLogRecordsEachSend) {
  std::string source;
  IO::SendMessage(source, "", "quiet");
  EXPECT_FALSE(platform::FileExists("C:\\Program\\Console_use.log"));

  IO::StartConsoleLog(false);
  // Reset so that this send starts from an empty source again and the logged SourceComputer shows
  // the replaced local ID.
  source = "";
  IO::SendMessage(source, "10.0.0.7", "Vorrik combat: Attack");
  EXPECT_EQ(LogTexts("C:\\Program\\Console_use.log"),
            (std::vector<std::string>{
                "Sent [SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] Vorrik combat: Attack] to "
                "[C:\\Temp\\router.POF]",
                " SourceComputer = 10.0.0.1", " ToComputer = 10.0.0.7",
                " Text = Vorrik combat: Attack"}));
}

// The four log lines are still written when the queue is not registered. The target then shows as
// "[]".
TEST_F(SendTest, ConsoleLogRecordsSendWithoutRouterQueue) {
  Data::Set("C:\\FileLoc", "ZUNC PO Input", "");
  IO::StartConsoleLog(false);
  std::string source;
  IO::SendMessage(source, "", "x");
  const auto texts = LogTexts("C:\\Program\\Console_use.log");
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Sent [SET SOURCE = 10.0.0.1\r\nDO x] to []");
}

// With keepPrevious true the old log is kept as Console_use.log.x and the log itself is gone. With
// false the current log is dropped and the .log.x from before stays as it was.
TEST_F(SendTest, StartConsoleLogKeepsOrDropsThePreviousLog) {
  testenv::WriteHostFile(testenv::Host("C:\\Program\\Console_use.log"), "old\r\n");
  IO::StartConsoleLog(true);
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\Console_use.log.x")), "old\r\n");
  EXPECT_FALSE(platform::FileExists("C:\\Program\\Console_use.log"));

  testenv::WriteHostFile(testenv::Host("C:\\Program\\Console_use.log"), "newer\r\n");
  IO::StartConsoleLog(false);
  EXPECT_FALSE(platform::FileExists("C:\\Program\\Console_use.log"));
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\Console_use.log.x")), "old\r\n");
}

// One row of the reply table: what the program received first, if anything, and the reply entry
// expected.
struct ReplyCase {
  const char* name;
  std::string received;  // entry text put into the program's queue first; "" for none
  std::string entry;     // the reply's entry in the router's queue
};

TEST_F(SendTest, ReplyGoesToTheLastSource) {
  const std::vector<ReplyCase> cases = {
      {"nothing received yet", "", "SET SOURCE = 10.0.0.1\r\nDO hi\r\n"},
      {"source named by header", "SET SOURCE = 10.0.0.7\r\nping",
       "SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] hi\r\n"},
      {"own ID still SENDTO", "SET SOURCE = 10.0.0.1\r\nping",
       "SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.1] hi\r\n"},
      {"no header gives 0.0.0.0", "ping", "SET SOURCE = 10.0.0.1\r\nDO hi\r\n"},
  };
  // Registers a queue file for the program "Reply Test" so that ReceiveMessage below has an input
  // to read.
  Data::Set("C:\\FileLoc", "Reply Test interface", "C:\\Temp\\reply.POF");
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.received.empty()) {
      File::WriteEntry("C:\\Temp\\reply.POF", c.received);
      // Receiving the entry is what sets the last source that Reply then uses.
      ASSERT_FALSE(IO::ReceiveMessage("Reply Test", 0).empty());
    }
    platform::DeleteFile(kRouterQueue);
    IO::Reply("hi");
    EXPECT_EQ(EntryTexts(kRouterQueue), std::vector<std::string>{c.entry});
  }
}

}  // namespace

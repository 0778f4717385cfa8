/*
 * Tests the message commands through RunCommand in this process, against the router and "Vorrik
 * City" queues of iotest plus a "User" queue registered in SetUp. Each test writes entries with
 * File::WriteEntry, runs commands, and checks the exit status, the captured output and the entries
 * left in the router's queue. The expected entries show the framing a send produces: a "SET
 * SOURCE" line, then "DO" for this computer or "SENDTO [id]" for another. One test runs the real
 * zun program on a script, so that receive and reply share what was received.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"
#include "tools/zun/commands.h"
#include "tools/zun/zun_process_testutil.h"

namespace {

using iotest::EntryTexts;
using iotest::kCityQueue;
using iotest::kRouterQueue;

// Registered as the "User" interface in SetUp; the inbox tests write their entries here.
constexpr char kUserQueue[] = "C:\\Temp\\user.POF";

// Runs `zun COMMAND ARGS...` in this process.
int RunConsole(const char* command, const zun::Words& args) {
  zun::Words words = {command};
  words.insert(words.end(), args.begin(), args.end());
  return zun::RunCommand(words);
}

class MessageCommandsTest : public iotest::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // Without this key the inbox would find no "User" queue; InboxRegistersTheUserQueue empties it
    // again to see the queue registered.
    Data::Set("C:\\FileLoc", "User interface", kUserQueue);
  }

  // Runs a command and returns its stdout.
  std::string Output(const char* command, const zun::Words& args, int* status) {
    // Only stdout is captured; stderr stays with the caller, who may capture it around this call.
    testing::internal::CaptureStdout();
    *status = RunConsole(command, args);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(MessageCommandsTest, SendWritesOneEntry) {
  struct Case {
    zun::Words args;
    std::string entry;
  };
  const std::vector<Case> cases = {
      {{"Vorrik City: end turn"}, "SET SOURCE = 10.0.0.1\r\nDO Vorrik City: end turn\r\n"},
      {{"Vorrik", "City:", "end", "turn"}, "SET SOURCE = 10.0.0.1\r\nDO Vorrik City: end turn\r\n"},
      {{"--to", "10.0.0.7", "Vorrik combat: Attack"},
       "SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] Vorrik combat: Attack\r\n"},
      {{"--from", "10.0.0.9", "--to", "10.0.0.7", "x"},
       "SET SOURCE = 10.0.0.9\r\nSENDTO [10.0.0.7] x\r\n"},
  };
  // The router queue is deleted before each case, so exactly one entry is expected; one quoted
  // word and four separate words give the same entry because send joins its words with blanks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    platform::DeleteFile(kRouterQueue);
    EXPECT_EQ(RunConsole("send", c.args), 0);
    EXPECT_EQ(EntryTexts(kRouterQueue), std::vector<std::string>{c.entry});
  }
}

// Every case must end with status 2 and a message on stderr; the router queue is checked once
// after all cases, so no misuse may have written an entry.
TEST_F(MessageCommandsTest, MisuseWritesNothing) {
  struct Case {
    const char* command;
    zun::Words args;
  };
  const std::vector<Case> cases = {
      {"send", {}},
      {"send", {"--to", "10.0.0.7"}},
      {"receive", {}},
      {"receive", {"Vorrik City", "zero"}},
      {"receive", {"Vorrik City", "0", "extra"}},
      {"receive", {"Vorrik City", "2"}},
      {"reply", {}},
      {"reply", {"hi"}},  // nothing received in this run
      {"shell", {"Vorrik City"}},
      {"shell", {"Vorrik City", "eight"}},
      {"shell", {"Vorrik City", "8x"}},
      {"inbox", {"--later"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunConsole(cases[i].command, cases[i].args), 2);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  }
  EXPECT_FALSE(platform::FileExists(kRouterQueue));
}

// Emptying the router's input key makes the send fail with status 1, and the message names
// ZunRouter as the program to start.
TEST_F(MessageCommandsTest, SendWithoutRouterQueueWarns) {
  Data::Set("C:\\FileLoc", "ZUNC PO Input", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunConsole("send", {"Vorrik City: end turn"}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ZunRouter"), std::string::npos);
}

// An empty queue gives no stdout, status 1 and "no message" on stderr.
TEST_F(MessageCommandsTest, ReceivePrintsMessageAndSource) {
  int status = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Output("receive", {"Vorrik City"}, &status), "");
  EXPECT_EQ(status, 1);  // no message
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no message"), std::string::npos);

  File::WriteEntry(kCityQueue, "SET SOURCE = 10.0.0.7\r\nend turn");
  File::WriteEntry(kCityQueue, "two\r\nlines");
  EXPECT_EQ(Output("receive", {"Vorrik City", "0"}, &status), "end turn\nSource: 10.0.0.7\n");
  EXPECT_EQ(Output("receive", {"Vorrik City"}, &status), "two\nlines\nSource: 0.0.0.0\n");
}

TEST_F(MessageCommandsTest, ReplyAnswersTheMessageReceivedBefore) {
  File::WriteEntry(kCityQueue, "SET SOURCE = 10.0.0.7\r\n?");
  int status = -1;
  Output("receive", {"Vorrik City"}, &status);
  EXPECT_EQ(RunConsole("reply", {"User:", "v100"}), 0);
  EXPECT_EQ(EntryTexts(kRouterQueue),
            std::vector<std::string>{"SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] User: v100\r\n"});
}

// "-" makes the second argument a script run in one zun process, so the reply finds the source the
// receive line left.
TEST_F(MessageCommandsTest, ScriptReceivesThenReplies) {
  File::WriteEntry(kCityQueue, "SET SOURCE = 10.0.0.7\r\n?");
  const zuntest::Result result =
      zuntest::RunZun({"-"}, "receive 'Vorrik City'\nreply User: Vorrik City v100\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "?\nSource: 10.0.0.7\n");
  EXPECT_EQ(EntryTexts(kRouterQueue),
            std::vector<std::string>{
                "SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] User: Vorrik City v100\r\n"});
}

// Commands 8 and 1 become texts for Shell: 8 asks "Vorrik City" for an echo reply, 1 carries its
// parameter after "IP,".
TEST_F(MessageCommandsTest, ShellSendsTheCommandText) {
  EXPECT_EQ(RunConsole("shell", {"Vorrik City", "8"}), 0);
  EXPECT_EQ(RunConsole("shell", {"Vorrik City", "1", "10.0.0.7"}), 0);
  EXPECT_EQ(EntryTexts(kRouterQueue),
            (std::vector<std::string>{
                "SET SOURCE = 10.0.0.1\r\nDO Shell: Return, Vorrik City: Echo reply\r\n",
                "SET SOURCE = 10.0.0.1\r\nDO Shell: IP,10.0.0.7\r\n"}));
}

// Both entries are printed in queue order with their sources, and the queue is left empty.
TEST_F(MessageCommandsTest, InboxPrintsWaitingMessagesWithTheirSource) {
  File::WriteEntry(kUserQueue, "SET SOURCE = 10.0.0.7\r\n!!");
  File::WriteEntry(kUserQueue, "SET SOURCE = 10.0.0.8\r\nVorrik City v100");
  int status = -1;
  EXPECT_EQ(Output("inbox", {}, &status), "From 10.0.0.7: !!\nFrom 10.0.0.8: Vorrik City v100\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform::FileLength(kUserQueue), 0);
}

TEST_F(MessageCommandsTest, InboxAnswersAPingAndPrintsWhatFollows) {
  File::WriteEntry(kUserQueue, "SET SOURCE = 10.0.0.7\r\n!");
  File::WriteEntry(kUserQueue, "SET SOURCE = 10.0.0.8\r\nhello");
  int status = -1;
  EXPECT_EQ(Output("inbox", {}, &status), "From 10.0.0.8: hello\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform::FileLength(kUserQueue), 0);
  EXPECT_EQ(EntryTexts(kRouterQueue),
            std::vector<std::string>{"SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] User:!!\r\n"});
}

// With the key empty, the inbox prints nothing but registers the "User" queue in the program
// folder.
TEST_F(MessageCommandsTest, InboxRegistersTheUserQueue) {
  Data::Set("C:\\FileLoc", "User interface", "");
  int status = -1;
  EXPECT_EQ(Output("inbox", {}, &status), "");
  EXPECT_EQ(Data::Query("C:\\FileLoc", "User interface"), "C:\\Program\\User.interface.POF");
}

}  // namespace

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

constexpr char kUserQueue[] = "C:\\Temp\\user.POF";

class MessageCommandsTest : public iotest::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    Data::Set("C:\\FileLoc", "User interface", kUserQueue);
  }

  // Runs a command group and returns its stdout.
  std::string Output(int (*run)(const zun::Words&), const zun::Words& args, int* status) {
    testing::internal::CaptureStdout();
    *status = run(args);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    platform::DeleteFile(kRouterQueue);
    EXPECT_EQ(zun::RunSend(c.args), 0);
    EXPECT_EQ(EntryTexts(kRouterQueue), std::vector<std::string>{c.entry});
  }
}

TEST_F(MessageCommandsTest, MisuseWritesNothing) {
  struct Case {
    int (*run)(const zun::Words&);
    zun::Words args;
  };
  const std::vector<Case> cases = {
      {zun::RunSend, {}},
      {zun::RunSend, {"--to", "10.0.0.7"}},
      {zun::RunReceive, {}},
      {zun::RunReceive, {"Vorrik City", "zero"}},
      {zun::RunReceive, {"Vorrik City", "0", "extra"}},
      {zun::RunReceive, {"Vorrik City", "2"}},
      {zun::RunReply, {}},
      {zun::RunReply, {"hi"}},  // nothing received in this run
      {zun::RunShell, {"Vorrik City"}},
      {zun::RunShell, {"Vorrik City", "eight"}},
      {zun::RunShell, {"Vorrik City", "8x"}},
      {zun::RunInbox, {"--later"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cases[i].run(cases[i].args), 2);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  }
  EXPECT_FALSE(platform::FileExists(kRouterQueue));
}

TEST_F(MessageCommandsTest, SendWithoutRouterQueueWarns) {
  Data::Set("C:\\FileLoc", "ZUNC PO Input", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(zun::RunSend({"Vorrik City: end turn"}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ZunRouter"), std::string::npos);
}

TEST_F(MessageCommandsTest, ReceivePrintsMessageAndSource) {
  int status = -1;
  EXPECT_EQ(Output(zun::RunReceive, {"Vorrik City"}, &status), "");
  EXPECT_EQ(status, 0);

  File::WriteEntry(kCityQueue, "SET SOURCE = 10.0.0.7\r\nend turn");
  File::WriteEntry(kCityQueue, "two\r\nlines");
  EXPECT_EQ(Output(zun::RunReceive, {"Vorrik City", "0"}, &status), "end turn\nSource: 10.0.0.7\n");
  EXPECT_EQ(Output(zun::RunReceive, {"Vorrik City"}, &status), "two\nlines\nSource: 0.0.0.0\n");
}

TEST_F(MessageCommandsTest, ReplyAnswersTheMessageReceivedBefore) {
  File::WriteEntry(kCityQueue, "SET SOURCE = 10.0.0.7\r\n?");
  int status = -1;
  Output(zun::RunReceive, {"Vorrik City"}, &status);
  EXPECT_EQ(zun::RunReply({"User:", "v100"}), 0);
  EXPECT_EQ(EntryTexts(kRouterQueue),
            std::vector<std::string>{"SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] User: v100\r\n"});
}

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

TEST_F(MessageCommandsTest, ShellSendsTheCommandText) {
  EXPECT_EQ(zun::RunShell({"Vorrik City", "8"}), 0);
  EXPECT_EQ(zun::RunShell({"Vorrik City", "1", "10.0.0.7"}), 0);
  EXPECT_EQ(EntryTexts(kRouterQueue),
            (std::vector<std::string>{
                "SET SOURCE = 10.0.0.1\r\nDO Shell: Return, Vorrik City: Echo reply\r\n",
                "SET SOURCE = 10.0.0.1\r\nDO Shell: IP,10.0.0.7\r\n"}));
}

TEST_F(MessageCommandsTest, InboxPrintsWaitingMessagesWithTheirSource) {
  File::WriteEntry(kUserQueue, "SET SOURCE = 10.0.0.7\r\n!!");
  File::WriteEntry(kUserQueue, "SET SOURCE = 10.0.0.8\r\nVorrik City v100");
  int status = -1;
  EXPECT_EQ(Output(zun::RunInbox, {}, &status),
            "From 10.0.0.7: !!\nFrom 10.0.0.8: Vorrik City v100\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform::FileLength(kUserQueue), 0);
}

TEST_F(MessageCommandsTest, InboxAnswersAPingAndPrintsWhatFollows) {
  File::WriteEntry(kUserQueue, "SET SOURCE = 10.0.0.7\r\n!");
  File::WriteEntry(kUserQueue, "SET SOURCE = 10.0.0.8\r\nhello");
  int status = -1;
  EXPECT_EQ(Output(zun::RunInbox, {}, &status), "From 10.0.0.8: hello\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform::FileLength(kUserQueue), 0);
  EXPECT_EQ(EntryTexts(kRouterQueue),
            std::vector<std::string>{"SET SOURCE = 10.0.0.1\r\nSENDTO [10.0.0.7] User:!!\r\n"});
}

TEST_F(MessageCommandsTest, InboxRegistersTheUserQueue) {
  Data::Set("C:\\FileLoc", "User interface", "");
  int status = -1;
  EXPECT_EQ(Output(zun::RunInbox, {}, &status), "");
  EXPECT_EQ(Data::Query("C:\\FileLoc", "User interface"), "C:\\Program\\User.interface.POF");
}

}  // namespace

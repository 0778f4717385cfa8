// Each console command runs the operation it names: the operation's own record in its module's
// usage log shows that it ran, whatever the command makes of its result.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/paths.h"
#include "framework/status/status_test_util.h"
#include "tests/support/log_texts.h"
#include "tests/support/test_env.h"
#include "tools/zun/zun_process_testutil.h"

namespace {

// The texts of a log's records in the console's program folder, one a line, without the time.
std::string LogTexts(const std::string& file) {
  return testenv::LogRecordLines("C:\\Program\\" + file);
}

TEST(ConsoleOperations, EachCommandLeavesTheRecordOfTheOperationItNames) {
  const std::string list = "Object1=a\r\nObject2=b\r\n";
  struct Case {
    std::string log;      // the console's name of the usage log that the operation writes
    std::string file;     // that log's file
    std::string command;  // one line of a zun script
    std::string record;   // a record the operation writes, as a whole line of the log's texts
    std::string people = "a=1\r\nk=1\r\n";  // the databank "People" before
    int status = 0;
  } cases[] = {
      {"data", "Database_IO.log", "db remove People k", "Database People serial 0 RemoveEntry [k]"},
      {"data", "Database_IO.log", "db remove People missing",
       "Database People serial 0 RemoveEntry [missing]"},
      {"data", "Database_IO.log", "db set People k 2", "Database People serial 0 Set [k], [2]"},
      {"data", "Database_IO.log", "db find People 1",
       "Database People serial 1 FindEntry [1] ==>> [k]"},
      {"data", "Database_IO.log", "db append-serial People Object c",
       "Database People Append serial [Object] [c]", list},
      {"data", "Database_IO.log", "db remove-all-serials People Object",
       "Database People serial 1 RemoveAllSerials [Object]", list},
      {"status", "STATUS.log", "status ensure Nobody 4",
       "Supposed to make sure [Nobody] is running...\n"
       "Determined if [Nobody] is installed as [False]\n"
       " App not installed",
       "", 1},
      {"status", "STATUS.log", "status ensure Busy 4", "Supposed to make sure [Busy] is running...",
       "", 0},
      {"status", "STATUS.log", "status run Nobody 6",
       "Running application [Nobody] (path is []) in state [6]", "", 1},
      {"status", "STATUS.log", "status run Gone 1",
       "Running application [Gone] (path is [C:\\Nowhere\\Gone.EXE]) in state [1]", "", 1},
      {"status", "STATUS.log", "status installed Busy",
       "Determined if [Busy] is installed as [True]"},
      {"status", "STATUS.log", "status running Busy", "Determined if [Busy] is running as [True]"},
      {"status", "STATUS.log", "status info Busy Author Tavo",
       "Registered additional information (Author) for [Busy]: [Tavo]"},
      {"status", "STATUS.log", "status pulse", "Retrieved ZUN Pulse as [250]"},
      {"status", "STATUS.log", "status local-id", "Retrieved local ID as [PC1]"},
      {"cfp", "CFP_use.log", "queue read Inbox", "Read (C:\\Program\\Inbox, 1): [hello\n]"},
  };
  ASSERT_TRUE(status_test::HoldRunning("Busy"));  // this process is the running Busy
  for (const Case& c : cases) {
    status_test::SetStatus(
        "Pulse=250\r\nLocal ID=PC1\r\nBusy path=C:\\Nowhere\\Busy.EXE\r\nBusy running=Yes\r\n"
        "Gone path=C:\\Nowhere\\Gone.EXE\r\n");
    testenv::WriteHostFile(testenv::Host("C:\\Program\\People"), c.people);
    testenv::WriteHostFile(testenv::Host("C:\\Program\\Inbox"), "hello\r\n");
    zuntest::Result result = zuntest::RunZun({}, "log start " + c.log + "\n" + c.command + "\n");
    EXPECT_EQ(result.status, c.status) << c.command << "\n" << result.err;
    std::string texts = LogTexts(c.file);
    EXPECT_NE(("\n" + texts).find("\n" + c.record + "\n"), std::string::npos) << c.command << "\n"
                                                                              << texts;
  }
  // The other tests of this process find the program folder without logs, as they left it.
  for (const char* file : {"Database_IO.log", "STATUS.log", "CFP_use.log", "People", "Inbox"})
    std::filesystem::remove(testenv::Host(std::string("C:\\Program\\") + file));
}

}  // namespace

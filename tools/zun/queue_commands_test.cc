/*
 * Tests the queue and source commands by calling RunCommand in this process, plus one script run
 * by the real zun program to check the CFP log. Call captures stdout and stderr around each run
 * and returns the status with stdout; stderr is read back only to end its capture. The queue steps
 * share one file, q.POF, so their order matters: each read sees what the writes and deletes before
 * it left.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/file/file.h"
#include "framework/status/status.h"
#include "tests/support/test_env.h"
#include "tools/zun/commands.h"
#include "tools/zun/zun_process_testutil.h"

namespace {

struct Outcome {
  int status;
  std::string out;
};

// Runs `zun ARGS...` in this process.
Outcome Call(const zun::Words& args) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = zun::RunCommand(args);
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return {status, out};
}

TEST(QueueCommands, WriteReadAndDeleteTopWorkOnTheQueue) {
  // "q.POF" and "C:\Program\q.POF" are the same file, since a name without a drive lies in the
  // program folder; the second write lands behind "first".
  EXPECT_EQ(Call({"queue", "write", "q.POF", "first"}).status, 0);
  EXPECT_EQ(Call({"queue", "write", "C:\\Program\\q.POF", "a\r\nb"}).status, 0);
  EXPECT_EQ(File::ReadTopEntry("q.POF"), "first\r\n");
  struct Step {
    zun::Words args;
    std::string out;
    int status;
  } steps[] = {
      {{"queue", "read", "q.POF"}, "first\n", 0}, {{"queue", "delete-top", "q.POF"}, "", 0},
      {{"queue", "read", "q.POF"}, "a\nb\n", 0},  {{"queue", "delete-top", "q.POF"}, "", 0},
      {{"queue", "read", "q.POF"}, "\n", 1},  // an empty queue: nothing found
  };
  // The steps alternate read and delete-top: "first", then "a\r\nb" printed as two lines, then an
  // empty queue with status 1.
  for (const Step& step : steps) {
    Outcome run = Call(step.args);
    EXPECT_EQ(run.status, step.status) << step.args[1];
    EXPECT_EQ(run.out, step.out) << step.args[0];
  }
}

TEST(SourceCommands, AddAndParse) {
  testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), "STATUS=C:\\Temp\\STATUS\r\n");
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\STATUS"), "Local ID=10.1.1.1\r\n");
  struct Case {
    zun::Words args;
    std::string out;
  } cases[] = {
      {{"source", "add", "10.0.0.7", "END TURN"}, "SET SOURCE = 10.0.0.7\nEND TURN\n"},
      {{"source", "add", "0.0.0.0", "x"}, "SET SOURCE = 10.1.1.1\nx\n"},
      {{"source", "add", "10.0.0.7", "  "}, "\n"},
      {{"source", "parse", "SET SOURCE = 10.0.0.7\r\nEND TURN\r\n"}, "10.0.0.7\nEND TURN\n"},
      {{"source", "parse", "hello"}, "10.1.1.1\nhello\n"},
  };
  for (const Case& c : cases) {
    Outcome run = Call(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out) << c.args[2];
  }
}

// Missing or extra arguments, a bare group and an unknown subcommand all end with status 2 and no
// stdout, and q.POF is read back as empty afterward.
TEST(QueueCommands, MisuseEndsWithStatusTwoAndWritesNothing) {
  const zun::Words cases[] = {
      {"queue"},
      {"queue", "write", "q.POF"},
      {"queue", "read"},
      {"queue", "read", "q.POF", "extra"},
      {"queue", "pop", "q.POF"},
      {"source", "add", "x"},
      {"source", "parse"},
  };
  for (const zun::Words& args : cases) {
    Outcome run = Call(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\q.POF")), "");
}

// The log is started first, so every queue operation after it leaves its record in CFP_use.log.
TEST(QueueCommands, ScriptRunsInOneProcessAndLogsWhenStarted) {
  zuntest::Result result = zuntest::RunZun({},
                                           "log start cfp\n"
                                           "queue write q.POF $'one\\r\\ntwo'\n"
                                           "queue read q.POF\n"
                                           "queue delete-top q.POF\n"
                                           "queue read q.POF\n");
  // The last read finds the queue empty: status 1.
  EXPECT_EQ(result.status, 1) << result.err;
  // The first read prints "one" and "two"; the second, on the emptied queue, prints only the empty
  // line.
  EXPECT_EQ(result.out, "one\ntwo\n\n");
  std::string log = testenv::ReadHostFile(testenv::Host("C:\\Program\\CFP_use.log"));
  EXPECT_NE(log.find("| Wrote down (C:\\Program\\q.POF, 1):\r\n --- Entry by CFP Default on "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("| Read (C:\\Program\\q.POF, 1): [one\r\ntwo\r\n]"), std::string::npos);
  // delete-top rewrites the queue through a staging file in the same folder, which the log names
  // with its own count.
  EXPECT_NE(log.find("| Deleted top entry from C:\\Program\\q.POF, 1, swap "
                     "C:\\Program\\CFP.q.POF.stage.TMP, 2"),
            std::string::npos)
      << log;
}

}  // namespace

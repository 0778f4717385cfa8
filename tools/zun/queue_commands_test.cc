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

Outcome Call(int (*run)(const zun::Words&), const zun::Words& args) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = run(args);
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return {status, out};
}

TEST(QueueCommands, WriteReadAndDeleteTopWorkOnTheQueue) {
  EXPECT_EQ(Call(zun::RunQueue, {"write", "q.POF", "first"}).status, 0);
  EXPECT_EQ(Call(zun::RunQueue, {"write", "C:\\Program\\q.POF", "a\r\nb"}).status, 0);
  EXPECT_EQ(File::ReadTopEntry("q.POF"), "first\r\n");
  struct Step {
    zun::Words args;
    std::string out;
  } steps[] = {
      {{"read", "q.POF"}, "first\n"}, {{"delete-top", "q.POF"}, ""}, {{"read", "q.POF"}, "a\nb\n"},
      {{"delete-top", "q.POF"}, ""},  {{"read", "q.POF"}, "\n"},
  };
  for (const Step& step : steps) {
    Outcome run = Call(zun::RunQueue, step.args);
    EXPECT_EQ(run.status, 0) << step.args[0];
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
      {{"add", "10.0.0.7", "END TURN"}, "SET SOURCE = 10.0.0.7\nEND TURN\n"},
      {{"add", "0.0.0.0", "x"}, "SET SOURCE = 10.1.1.1\nx\n"},
      {{"add", "10.0.0.7", "  "}, "\n"},
      {{"parse", "SET SOURCE = 10.0.0.7\r\nEND TURN\r\n"}, "10.0.0.7\nEND TURN\n"},
      {{"parse", "hello"}, "10.1.1.1\nhello\n"},
  };
  for (const Case& c : cases) {
    Outcome run = Call(zun::RunSource, c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out) << c.args[1];
  }
}

TEST(QueueCommands, MisuseEndsWithStatusTwoAndWritesNothing) {
  struct Case {
    int (*run)(const zun::Words&);
    zun::Words args;
  } cases[] = {
      {zun::RunQueue, {}},
      {zun::RunQueue, {"write", "q.POF"}},
      {zun::RunQueue, {"read"}},
      {zun::RunQueue, {"read", "q.POF", "extra"}},
      {zun::RunQueue, {"pop", "q.POF"}},
      {zun::RunSource, {"add", "x"}},
      {zun::RunSource, {"parse"}},
  };
  for (const Case& c : cases) {
    Outcome run = Call(c.run, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\q.POF")), "");
}

TEST(QueueCommands, ScriptRunsInOneProcessAndLogsWhenStarted) {
  zuntest::Result result = zuntest::RunZun({},
                                           "log start cfp\n"
                                           "queue write q.POF $'one\\r\\ntwo'\n"
                                           "queue read q.POF\n"
                                           "queue delete-top q.POF\n"
                                           "queue read q.POF\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "one\ntwo\n\n");
  std::string log = testenv::ReadHostFile(testenv::Host("C:\\Program\\CFP_use.log"));
  EXPECT_NE(log.find("| Wrote down (C:\\Program\\q.POF, 1):\r\n --- Entry by CFP Default on "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("| Read (C:\\Program\\q.POF, 1): [one\r\ntwo\r\n]"), std::string::npos);
  EXPECT_NE(log.find("| Deleted top entry from C:\\Program\\q.POF, 1, swap "
                     "C:\\Program\\CFP.q.POF.stage.TMP, 2"),
            std::string::npos)
      << log;
}

}  // namespace

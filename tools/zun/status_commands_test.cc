/*
 * Runs the real zun program through its status subcommands and checks its exit status, standard
 * output and error, the STATUS databank it leaves behind and the STATUS.log it writes. Each test
 * seeds the databank with SetStatus, then runs zun either with a script on standard input or with
 * arguments. Data::ClearCaches is called before each Data::Query so that the query goes back to
 * what the zun child process wrote.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "framework/data/data.h"
#include "framework/platform/paths.h"
#include "framework/status/status_test_util.h"
#include "tests/support/test_env.h"
#include "tools/zun/zun_process_testutil.h"

namespace {

using status_test::SetStatus;
using status_test::StatusBytes;

TEST(StatusCommands, RegistryFromTheShell) {
  SetStatus("Pulse=250\r\nLocal ID=10.0.0.9\r\n");
  // Two answers in this script are false: running after unregister and installed for an unknown
  // name. Each false answer adds a line to err, and together they set the exit status.
  zuntest::Result result =
      zuntest::RunZun({},
                      "log start status\n"
                      "status register 'Vorrik City'\n"
                      "status info 'Vorrik City' Author 'Tavo Renn of Quorvel'\n"
                      "status info 'Vorrik City' Author\n"
                      "status installed 'Vorrik City'\n"
                      "status running 'Vorrik City'\n"
                      "status unregister 'Vorrik City'\n"
                      "status running 'Vorrik City'\n"
                      "status installed Nobody\n"
                      "status local-id\n"
                      "status local-id 10.0.0.10\n"
                      "status pulse\n"
                      "status list\n");
  // "False" answers end with status 1, as `test` does.
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err,
            "zun: status running: Vorrik City is not running\n"
            "zun: status installed: Nobody has no registered path\n");
  std::regex expected(
      "Tavo Renn of Quorvel\nTrue\nTrue\nFalse\nFalse\n10\\.0\\.0\\.9\n250\n"
      "Vorrik City \\| running No \\| path C:\\\\Program\\\\zun\\.EXE \\| last login "
      "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\n");
  EXPECT_TRUE(std::regex_match(result.out, expected)) << result.out;
  Data::ClearCaches();
  // The local-id change has to reach the databank file, not only zun's output.
  EXPECT_EQ(Data::Query("C:\\Temp\\STATUS", "Local ID"), "10.0.0.10");
  std::string log = testenv::ReadHostFile(testenv::Host("C:\\Program\\STATUS.log"));
  EXPECT_NE(log.find("| Registered application [Vorrik City] at [C:\\Program\\zun.EXE]\r\n"),
            std::string::npos)
      << log;
}

TEST(StatusCommands, RunAndEnsureTakeTheShowState) {
  SetStatus("Busy path=C:\\Nowhere\\Busy.EXE\r\nBusy running=Yes\r\n");
  // Because Busy already appears to be running, ensure finds it running and does not start it.
  ASSERT_TRUE(status_test::HoldRunning("Busy"));  // this process is the running Busy
  zuntest::Result result =
      zuntest::RunZun({}, "log start status\nstatus ensure Busy 4\nstatus run Nobody 6\n");
  // A program that is not installed is not run: status 1.
  EXPECT_EQ(result.status, 1) << result.err;
  // The ensure step succeeds silently, so only the run of an uninstalled name fails, and nothing
  // reaches stdout.
  EXPECT_EQ(result.err, "zun: status run: Nobody is not installed (no path in STATUS)\n");
  EXPECT_EQ(result.out, "");
  std::string log = testenv::ReadHostFile(testenv::Host("C:\\Program\\STATUS.log"));
  // The pattern fixes the order of the log lines: the ensure lines first, the run line last. The
  // [\s\S]* pieces allow other log lines in between.
  std::regex lines(
      "Supposed to make sure \\[Busy\\] is running\\.\\.\\.\r\n[\\s\\S]*"
      "Determined if \\[Busy\\] is running as \\[True\\]\r\n[\\s\\S]*\\|  App now "
      "running!\r\n[\\s\\S]*"
      "Running application \\[Nobody\\] \\(path is \\[\\]\\) in state \\[6\\]\r\n$");
  EXPECT_TRUE(std::regex_search(log, lines)) << log;
}

TEST(StatusCommands, AProgramThatDiedIsShownAndSetAsNotRunning) {
  // Only Here is held as running, so Gone's stored Yes is stale.
  SetStatus(
      "Gone path=C:\\Nowhere\\Gone.EXE\r\nGone running=Yes\r\n"
      "Here path=C:\\Nowhere\\Here.EXE\r\nHere running=Yes\r\n");
  ASSERT_TRUE(status_test::HoldRunning("Here"));  // this process is the running Here
  zuntest::Result result = zuntest::RunZun({}, "status list\nstatus running Gone\n");
  EXPECT_EQ(result.status, 1) << result.err;
  // Neither seeded program has a login entry, so that field is empty.
  EXPECT_EQ(result.out,
            "Gone | running No | path C:\\Nowhere\\Gone.EXE | last login  \n"
            "Here | running Yes | path C:\\Nowhere\\Here.EXE | last login  \n"
            "False\n");
  Data::ClearCaches();
  // Listing writes the corrected state back: Gone becomes No, while Here keeps Yes.
  EXPECT_EQ(Data::Query(status_test::kStatus, "Gone running"), "No");
  EXPECT_EQ(Data::Query(status_test::kStatus, "Here running"), "Yes");
}

TEST(StatusCommands, MisuseEndsWithStatusTwo) {
  SetStatus("");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"status"},
           {"status", "register"},
           {"status", "run", "Vorrik", "fast"},
           {"status", "info", "Vorrik"},
           {"status", "pulse", "now"},
           {"status", "launch", "Vorrik"},
       }) {
    // Each misuse is given as arguments only, with no standard input.
    zuntest::Result result = zuntest::RunZun(args);
    EXPECT_EQ(result.status, 2) << args.size();
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(result.err.empty());
  }
  // No misuse may create or change the databank, even with partial arguments.
  EXPECT_EQ(StatusBytes(), "");
}

}  // namespace

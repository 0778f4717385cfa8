#include <signal.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/hooks.h"
#include "framework/platform/paths.h"
#include "framework/status/status.h"
#include "framework/status/status_test_util.h"
#include "tests/support/test_env.h"

namespace {

using status_test::kStatus;
using status_test::LogTexts;
using status_test::SetStatus;

TEST(IsInstalledAndIsRunning, ReadThePathAndRunningEntries) {
  SetStatus(
      "A path=C:\\A.EXE\r\nA running= yes \r\nB path=   \r\nB running=Yes\r\n"
      "C path=C:\\C.EXE\r\nC running=No\r\nD running=YES!\r\nE running=Yes\r\n");
  // A, B, C and D have a live program behind them (this one); E's has died.
  for (const char* app : {"A", "B", "C", "D"}) ASSERT_TRUE(status_test::HoldRunning(app));
  struct Case {
    const char* app;
    bool installed;
    bool running;
  } cases[] = {
      {"A", true, true},   {"a", true, true},   {"B", false, true},       {"C", true, false},
      {"D", false, false}, {"E", false, false}, {"Nobody", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(STATUS::IsInstalled(c.app), c.installed) << c.app;
    EXPECT_EQ(STATUS::IsRunning(c.app), c.running) << c.app;
  }
  // The "Yes" whose program died now says so; the others are as they were.
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kStatus, "E running"), "No");
  EXPECT_EQ(Data::Query(kStatus, "A running"), "yes");
  EXPECT_EQ(Data::Query(kStatus, "D running"), "YES!");
  STATUS::StartStatusLog(false);
  STATUS::IsInstalled("A");
  STATUS::IsRunning("C");
  EXPECT_EQ(LogTexts(),
            "Determined if [A] is installed as [True]\n"
            "Determined if [C] is running as [False]\n");
}

TEST(RunApplication, EmptyPathStartsNothingAndIsLogged) {
  SetStatus("");
  STATUS::LocateStatusDatabank();
  STATUS::StartStatusLog(false);
  STATUS::RunApplication("Nobody", 1);
  EXPECT_EQ(LogTexts(), "Running application [Nobody] (path is []) in state [1]\n");
}

TEST(RunApplication, TheCheckedFormTellsWhatTheStartCameTo) {
  SetStatus("Gone path=C:\\Nowhere\\Gone.EXE\r\n");
  STATUS::LocateStatusDatabank();
  STATUS::StartStatusLog(false);
  STATUS::LaunchResult nobody = STATUS::RunApplicationChecked("Nobody", 1);
  EXPECT_EQ(nobody.code, STATUS::Launch::kNotInstalled);
  EXPECT_EQ(nobody.path, "");
  STATUS::LaunchResult gone = STATUS::RunApplicationChecked("Gone", 4);
  EXPECT_EQ(gone.code, STATUS::Launch::kNotStarted);
  EXPECT_EQ(gone.path, "C:\\Nowhere\\Gone.EXE");
  EXPECT_EQ(platform::Describe(gone.start),
            "cannot start C:\\Nowhere\\Gone.EXE: No such file or directory");
  EXPECT_TRUE(nobody.start.ok());
  EXPECT_EQ(LogTexts(),
            "Running application [Nobody] (path is []) in state [1]\n"
            "Running application [Gone] (path is [C:\\Nowhere\\Gone.EXE]) in state [4]\n");
}

TEST(EnsureRunning, ReturnsAtOnceWhenNotInstalledOrAlreadyRunning) {
  struct Case {
    const char* status;
    const char* log;
    STATUS::Launch code;
  } cases[] = {
      {"",
       "Supposed to make sure [Vorrik] is running...\n"
       "Determined if [Vorrik] is installed as [False]\n"
       " App not installed\n",
       STATUS::Launch::kNotInstalled},
      // The path names no program at all: starting it would show in the log only, so the log is
      // what tells that nothing was started.
      {"Vorrik path=C:\\Nowhere\\VorrikMain.EXE\r\nVorrik running=Yes\r\n",
       "Supposed to make sure [Vorrik] is running...\n"
       "Determined if [Vorrik] is installed as [True]\n"
       "Determined if [Vorrik] is running as [True]\n"
       " App now running!\n",
       STATUS::Launch::kStarted},
  };
  ASSERT_TRUE(status_test::HoldRunning("Vorrik"));
  for (const Case& c : cases) {
    SetStatus(c.status);
    STATUS::LocateStatusDatabank();
    STATUS::StartStatusLog(false);
    EXPECT_EQ(STATUS::EnsureRunningChecked("Vorrik", 4).code, c.code);
    EXPECT_EQ(LogTexts(), c.log);
  }
}

int events_processed = 0;
void CountEvents() {
  ++events_processed;
}

TEST(EnsureRunning, StartsTheProgramAndWaitsForItsRegistration) {
  // The helper as built, and a copy in a folder whose name holds blanks, which goes to the
  // system as stored, without quotes. Both are registered with ".EXE", as programs register.
  std::filesystem::create_directories(testenv::Host("C:\\My Tools"));
  std::filesystem::copy_file(LATE_REGISTRANT, testenv::Host("C:\\My Tools\\late registrant"));
  struct Case {
    int state;
    std::string path;
  } cases[] = {
      {6, platform::WindowsName(LATE_REGISTRANT) + ".EXE"},
      {1, "C:\\My Tools\\late registrant.EXE"},
  };
  for (const Case& c : cases) {
    int state = c.state;
    SetStatus("Late App path=" + c.path + "\r\nLate App running=No\r\n");
    STATUS::LocateStatusDatabank();
    STATUS::StartStatusLog(false);
    events_processed = 0;
    platform::InstallWindowHooks({nullptr, CountEvents, nullptr});
    int64_t start = platform::MonotonicNanoseconds();
    STATUS::LaunchResult result = STATUS::EnsureRunningChecked("Late App", state);
    EXPECT_EQ(result.code, STATUS::Launch::kStarted);
    EXPECT_EQ(result.path, c.path);
    double waited = (platform::MonotonicNanoseconds() - start) / 1e9;
    // The helper registers about two seconds after its start; the wait ends with the first check
    // after that, so it cannot have lasted less.
    EXPECT_GE(waited, 1.9);
    EXPECT_GT(events_processed, 0) << "the window's events are processed while waiting";
    std::string texts = LogTexts();
    EXPECT_NE(texts.find(" App found not to be running\nRunning application [Late App] (path is [" +
                         c.path + "]) in state [" + std::to_string(state) + "]\n"),
              std::string::npos)
        << texts;
    EXPECT_NE(texts.find(" App not yet running, waiting...\n"), std::string::npos);
    EXPECT_TRUE(
        texts.ends_with("Determined if [Late App] is running as [True]\n"
                        " App now running!\n"))
        << texts;
    EXPECT_TRUE(STATUS::IsRunning("Late App"));
    // The show state reached the started program unchanged.
    ASSERT_TRUE(testenv::WaitFor(
        [] { return !STATUS::RetrieveInformation("Late App", "Show state").empty(); }));
    EXPECT_EQ(STATUS::RetrieveInformation("Late App", "Show state"), std::to_string(state));
  }
}

TEST(EnsureRunning, StartsAProgramWhoseNameHoldsADot) {
  // "late-1.2" registers as C:\\Tools\\late-1.2.EXE, a path that names it again.
  std::filesystem::create_directories(testenv::Host("C:\\Tools"));
  std::filesystem::copy_file(LATE_REGISTRANT, testenv::Host("C:\\Tools\\late-1.2"));
  SetStatus("");
  platform::SetProgramForTesting("C:\\Tools", "late-1.2");
  STATUS::RegisterApplication("Late App");
  STATUS::UnregisterApplication("Late App");
  EXPECT_EQ(STATUS::RetrieveRunPath("Late App"), "C:\\Tools\\late-1.2.EXE");
  STATUS::EnsureRunning("Late App", 1);
  EXPECT_TRUE(STATUS::IsRunning("Late App"));
  ASSERT_TRUE(
      testenv::WaitFor([] { return !STATUS::RetrieveInformation("Late App", "Process").empty(); }));
}

TEST(EnsureRunning, StartsAgainAProgramThatWasKilled) {
  SetStatus("Late App path=" + platform::WindowsName(LATE_REGISTRANT) + ".EXE\r\n");
  STATUS::EnsureRunning("Late App", 4);
  ASSERT_TRUE(
      testenv::WaitFor([] { return !STATUS::RetrieveInformation("Late App", "Process").empty(); }));
  const int first = std::stoi(STATUS::RetrieveInformation("Late App", "Process"));
  ASSERT_EQ(kill(first, SIGKILL), 0);
  // Its "Yes" stays behind, but nothing holds its place any more.
  ASSERT_TRUE(testenv::WaitFor([] { return !STATUS::IsRunning("Late App"); }));
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kStatus, "Late App running"), "No");
  STATUS::StartStatusLog(false);
  STATUS::EnsureRunning("Late App", 4);
  EXPECT_TRUE(STATUS::IsRunning("Late App"));
  EXPECT_NE(LogTexts().find(" App found not to be running\n"), std::string::npos) << LogTexts();
  ASSERT_TRUE(testenv::WaitFor([&] {
    std::string process = STATUS::RetrieveInformation("Late App", "Process");
    return !process.empty() && std::stoi(process) != first;
  }));
}

TEST(EnsureRunning, AStartThatFailedOrAProgramThatEndedEndsTheWaitAtOnce) {
  // A program that starts and ends at once, without registering.
  const std::string quitter = testenv::Host("C:\\Tools\\quitter");
  std::filesystem::create_directories(testenv::Host("C:\\Tools"));
  testenv::WriteHostFile(quitter, "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(quitter, std::filesystem::perms::owner_all);
  // A script whose interpreter does not exist: the start itself fails.
  const std::string broken = testenv::Host("C:\\Tools\\broken");
  testenv::WriteHostFile(broken, "#!/no/such/interpreter\n");
  std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
  SetStatus(
      "Ghost path=C:\\Nowhere\\Ghost.EXE\r\nGhost running=No\r\n"
      "Broken path=C:\\Tools\\broken\r\nQuitter path=C:\\Tools\\quitter.EXE\r\n");
  STATUS::LocateStatusDatabank();
  STATUS::StartStatusLog(false);
  // The program's limit is a minute; none of these may wait for it.
  STATUS::SetWaitLimitSeconds(60);
  struct Case {
    const char* app;
    const char* path;
    STATUS::Launch code;
    const char* record;  // the log's last record
    const char* start;   // why the start failed, in the one wording; "" when it did not
  } cases[] = {
      // Its path names no program.
      {"Ghost", "C:\\Nowhere\\Ghost.EXE", STATUS::Launch::kNotStarted,
       " App could not be started, going on\n",
       "cannot start C:\\Nowhere\\Ghost.EXE: No such file or directory"},
      // Its program cannot be executed: the exec's own errno comes back.
      {"Broken", "C:\\Tools\\broken", STATUS::Launch::kNotStarted,
       " App could not be started, going on\n",
       "cannot start C:\\Tools\\broken: No such file or directory"},
      // It was started and ended without registering.
      {"Quitter", "C:\\Tools\\quitter.EXE", STATUS::Launch::kNotRunning,
       " App ended without running, going on\n", ""},
  };
  for (const Case& c : cases) {
    int64_t start = platform::MonotonicNanoseconds();
    STATUS::LaunchResult result = STATUS::EnsureRunningChecked(c.app, 1);
    double waited = (platform::MonotonicNanoseconds() - start) / 1e9;
    EXPECT_EQ(result.code, c.code) << c.app;
    EXPECT_EQ(result.path, c.path) << c.app;
    EXPECT_EQ(platform::Describe(result.start), c.start) << c.app;
    EXPECT_LT(waited, 30.0) << c.app << ": the wait ends with the start, not at the limit";
    std::string texts = LogTexts();
    EXPECT_NE(texts.find("Running application [" + std::string(c.app) + "] (path is [" + c.path +
                         "]) in state [1]\n"),
              std::string::npos)
        << texts;
    EXPECT_TRUE(texts.ends_with(c.record)) << texts;
  }
  EXPECT_FALSE(STATUS::IsRunning("Quitter"));
}

TEST(EnsureRunning, AStartedProgramThatNeverRegistersIsGivenUpAtTheWaitLimit) {
  // A program that lives on without registering.
  const std::string sleeper = testenv::Host("C:\\Tools\\sleeper");
  std::filesystem::create_directories(testenv::Host("C:\\Tools"));
  const std::string pid_file = testenv::Host("C:\\Tools\\sleeper.pid");
  testenv::WriteHostFile(sleeper, "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 30\n");
  std::filesystem::permissions(sleeper, std::filesystem::perms::owner_all);
  SetStatus("Sleeper path=C:\\Tools\\sleeper\r\n");
  STATUS::LocateStatusDatabank();
  STATUS::StartStatusLog(false);
  // The program's limit is a minute; a shorter one shows the same give-up.
  STATUS::SetWaitLimitSeconds(2);
  int64_t start = platform::MonotonicNanoseconds();
  STATUS::LaunchResult result = STATUS::EnsureRunningChecked("Sleeper", 1);
  double waited = (platform::MonotonicNanoseconds() - start) / 1e9;
  EXPECT_EQ(result.code, STATUS::Launch::kNotRunning);
  EXPECT_GE(waited, 2.0) << "the wait lasts until the limit";
  EXPECT_TRUE(LogTexts().ends_with(" App still not running after 2 seconds, going on\n"))
      << LogTexts();
  ASSERT_TRUE(testenv::WaitFor([&] { return !testenv::ReadHostFile(pid_file).empty(); }));
  kill(std::stoi(testenv::ReadHostFile(pid_file)), SIGKILL);
}

}  // namespace

/*
 * Exercises the STATUS registration calls against a test databank: each test seeds STATUS with
 * SetStatus, sometimes names the running program with SetProgramForTesting, starts the STATUS log,
 * then checks the stored entries through Stored and the logged lines through LogTexts. OtherCopy
 * supplies a second live process holding an app's running lock, which the one-copy, unregister and
 * running tests need. Tests that read the log call StartStatusLog only after the steps whose lines
 * they do not want counted.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/status/status.h"
#include "framework/status/status_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace {

using status_test::kStatus;
using status_test::LogTexts;
using status_test::SetStatus;
using status_test::StatusBytes;

std::string Stored(const std::string& key) {
  // Without clearing, Query could answer from what this process remembers writing rather than what
  // reached the file.
  Data::ClearCaches();
  return Data::Query(kStatus, key);
}

TEST(RegisterApplication, RecordsRunningStateLastLoginAndProgramPath) {
  SetStatus("");
  platform::CreateFolder("D:\\Game");
  platform::SetProgramForTesting("D:\\Game", "VorrikCity.exe");
  STATUS::StartStatusLog(false);
  STATUS::RegisterApplication("Vorrik City");
  EXPECT_EQ(Stored("Vorrik City running"), "Yes");
  EXPECT_TRUE(
      std::regex_match(Stored("Vorrik City last login date"), std::regex(R"(\d\d-\d\d-\d{4})")));
  EXPECT_TRUE(
      std::regex_match(Stored("Vorrik City last login time"), std::regex(R"(\d\d:\d\d:\d\d)")));
  EXPECT_EQ(Stored("Vorrik City path"), "D:\\Game\\VorrikCity.EXE");
  EXPECT_NE(LogTexts("D:\\Game")
                .find("Registered application [Vorrik City] at [D:\\Game\\VorrikCity.EXE]\n"),
            std::string::npos);
}

// No SetProgramForTesting here, so the path comes from the test environment's default program
// folder and file name.
TEST(RegisterApplication, ProgramWithoutExtensionGetsExeToo) {
  SetStatus("");
  STATUS::RegisterApplication("Vorrik");
  EXPECT_EQ(Stored("Vorrik path"), "C:\\Program\\TestProgram.EXE");
}

// ProgramPath drops the last four characters only when they read ".EXE" in any case: "zun-1.2"
// ends in "-1.2", so it is kept whole and gets ".EXE", as does "notes.txt".
TEST(RegisterApplication, OnlyAnExeExtensionIsDropped) {
  struct Case {
    const char* file;
    const char* path;
  } cases[] = {
      {"VorrikCity.exe", "C:\\Tools\\VorrikCity.EXE"},
      {"Upkeep.EXE", "C:\\Tools\\Upkeep.EXE"},
      {"prog.Exe", "C:\\Tools\\prog.EXE"},
      {"zun-1.2", "C:\\Tools\\zun-1.2.EXE"},
      {"game.v2.exe", "C:\\Tools\\game.v2.EXE"},
      {"notes.txt", "C:\\Tools\\notes.txt.EXE"},
  };
  SetStatus("");
  // One databank for all cases: each registration overwrites "Tool path", so each check sees only
  // its own case.
  for (const Case& c : cases) {
    platform::SetProgramForTesting("C:\\Tools", c.file);
    STATUS::RegisterApplication("Tool");
    EXPECT_EQ(Stored("Tool path"), c.path) << c.file;
  }
}

// Another copy of a program, in a process of its own (forked before this process claims the
// same name), that holds the app's place until the test ends or kills it.
class OtherCopy : public child::Holder {
 public:
  explicit OtherCopy(const std::string& app)
      : child::Holder([app] { return static_cast<char>(STATUS::ClaimOneCopy(app) ? 1 : 0); }) {}
  bool claimed() const { return answer() == 1; }
};

// A trailing blank and a changed case still meet the held lock, while dropping the "*" gives a
// distinct name, so the lock name folds case and blanks but keeps every other character.
TEST(ClaimOneCopy, OnlyOneLiveCopyHoldsAnAppName) {
  SetStatus("");
  OtherCopy first("Vorrik City");
  ASSERT_TRUE(first.claimed());
  // Every spelling of the app name is the same program.
  EXPECT_FALSE(STATUS::ClaimOneCopy("vorrik city "));
  EXPECT_FALSE(OtherCopy("VORRIK CITY").claimed());
  EXPECT_EQ(StatusBytes(), "") << "a claim writes nothing to STATUS";
  // Killing the child ends its process, and with it the lock, so this process can claim the name
  // next.
  first.Kill();
  EXPECT_TRUE(STATUS::ClaimOneCopy("Vorrik City"));
  // App names that a file name cannot hold as they are still get a place of their own.
  OtherCopy odd("..\\A:B/C*");
  ASSERT_TRUE(odd.claimed());
  EXPECT_FALSE(STATUS::ClaimOneCopy("..\\a:b/c*"));
  EXPECT_TRUE(STATUS::ClaimOneCopy("..\\A:B/C"));
}

// Registering while another copy holds the lock still writes "Yes"; unregistering then sees a live
// holder that is not this process and leaves the entry alone.
TEST(UnregisterApplication, LeavesTheRegistrationOfACopyThatStillRuns) {
  SetStatus("");
  OtherCopy other("Vorrik City");
  ASSERT_TRUE(other.claimed());
  STATUS::StartStatusLog(false);
  STATUS::RegisterApplication("Vorrik City");
  STATUS::UnregisterApplication("Vorrik City");
  EXPECT_EQ(Stored("Vorrik City running"), "Yes");
  EXPECT_TRUE(STATUS::IsRunning("Vorrik City"));
  std::string texts = LogTexts();
  EXPECT_NE(texts.find("Another copy of [Vorrik City] runs already\n"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Left [Vorrik City] registered: another copy of it still runs\n"),
            std::string::npos)
      << texts;
  // Killed, the other copy is found not running, and its "Yes" becomes "No".
  other.Kill();
  // IsRunning finds "Yes" with no live lock holder and rewrites it to "No", which the next check
  // reads back.
  EXPECT_FALSE(STATUS::IsRunning("Vorrik City"));
  EXPECT_EQ(Stored("Vorrik City running"), "No");
  EXPECT_NE(LogTexts().find("Found [Vorrik City] registered as running without a live program; "
                            "set it to not running\n"),
            std::string::npos);
}

// This process holds the lock from its own registration, so unregistering goes ahead even under a
// differently cased name; the log started after registering, so it holds just the one line.
TEST(UnregisterApplication, OnlyTheRunningEntryChanges) {
  SetStatus("");
  STATUS::RegisterApplication("Vorrik City");
  std::string date = Stored("Vorrik City last login date");
  std::string time = Stored("Vorrik City last login time");
  STATUS::StartStatusLog(false);
  STATUS::UnregisterApplication("vorrik city");
  EXPECT_EQ(Stored("Vorrik City running"), "No");
  EXPECT_EQ(Stored("Vorrik City last login date"), date);
  EXPECT_EQ(Stored("Vorrik City last login time"), time);
  EXPECT_EQ(Stored("Vorrik City path"), "C:\\Program\\TestProgram.EXE");
  EXPECT_EQ(LogTexts(), "Unregistered application [vorrik city]\n");
}

// Every write fails, so each read-back answers "" and the loop runs until the deadline; the
// give-up check follows the failure line and precedes the pause, so the log ends with that pair.
TEST(RegisterApplication, UnwritableDatabankIsGivenUpAfterABound) {
  // The STATUS databank lies in a folder that does not exist: no write reaches it.
  testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), "STATUS=C:\\Missing\\STATUS\r\n");
  STATUS::StartStatusLog(false);
  // The program's limit is ten seconds; a shorter one shows the same give-up.
  STATUS::SetRegistrationLimitSeconds(2);
  int64_t start = platform::MonotonicNanoseconds();
  STATUS::RegisterApplication("Vorrik");
  double waited = (platform::MonotonicNanoseconds() - start) / 1e9;
  EXPECT_GE(waited, 2.0) << "the rounds go on until the limit";
  std::string texts = LogTexts();
  // A failure line directly followed by another "Registered application" line shows the next round
  // writes all entries again.
  EXPECT_NE(texts.find("Registration was unsuccesfull []. Retrying...\n"
                       "Registered application [Vorrik] at [C:\\Program\\TestProgram.EXE]\n"),
            std::string::npos)
      << "every round writes again: " << texts;
  EXPECT_TRUE(
      texts.ends_with("Registration was unsuccesfull []. Retrying...\n"
                      "Registration of [Vorrik] given up after 2 seconds\n"))
      << texts;
}

TEST(Information, IsStoredUnderAppNameBlankAndInformationName) {
  SetStatus("");
  STATUS::LocateStatusDatabank();
  STATUS::StartStatusLog(false);
  // The entry key is app name, a blank, and the information name, "Vorrik ID" here.
  STATUS::RegisterInformation("Vorrik", "ID", "ZUN game Vorrik -- Main menu v100");
  EXPECT_EQ(Stored("Vorrik ID"), "ZUN game Vorrik -- Main menu v100");
  EXPECT_EQ(STATUS::RetrieveInformation("Vorrik", "ID"), "ZUN game Vorrik -- Main menu v100");
  EXPECT_EQ(STATUS::RetrieveInformation("Vorrik", "Author"), "");
  EXPECT_EQ(LogTexts(),
            "Registered additional information (ID) for [Vorrik]: [ZUN game Vorrik -- Main menu "
            "v100]\n"
            "Retrieved additional information (ID) for [Vorrik]: [ZUN game Vorrik -- Main menu "
            "v100]\n"
            "Retrieved additional information (Author) for [Vorrik]: []\n");
}

TEST(RunEntries, AreReadAndLogged) {
  SetStatus(
      "Vorrik last login time=10:11:12\r\nVorrik last login date=03-04-2026\r\n"
      "Vorrik path=C:\\Vorrik\\VorrikMain.EXE\r\n");
  STATUS::LocateStatusDatabank();
  STATUS::StartStatusLog(false);
  EXPECT_EQ(STATUS::RetrieveRunTime("Vorrik"), "10:11:12");
  EXPECT_EQ(STATUS::RetrieveRunDate("Vorrik"), "03-04-2026");
  EXPECT_EQ(STATUS::RetrieveRunPath("Vorrik"), "C:\\Vorrik\\VorrikMain.EXE");
  // An app with no entries answers "" and still logs the lookup.
  EXPECT_EQ(STATUS::RetrieveRunPath("Nobody"), "");
  EXPECT_EQ(LogTexts(),
            "Application [Vorrik]'s run time determined to be [10:11:12]\n"
            "Application [Vorrik]'s run date determined to be [03-04-2026]\n"
            "Application [Vorrik]'s run path determined to be [C:\\Vorrik\\VorrikMain.EXE]\n"
            "Application [Nobody]'s run path determined to be []\n");
}

// LeadingNumber reads "fast" and a missing entry as 0, which triggers writing 1000; "1000ms" reads
// as 1000 and stays stored as written. Rounding is half to even: 2.5 gives 2 and 3.5 gives 4,
// while the stored text keeps the fraction. A negative pulse is nonzero and kept.
TEST(RetrievePulse, AnswersTheStoredNumberOrRecordsTheDefault) {
  struct Case {
    const char* stored;  // nullptr: no entry
    int32_t pulse;
    const char* after;
    const char* logged;
  } cases[] = {
      {"250", 250, "250", "250"},     {"0", 1000, "1000", "1000"},
      {"fast", 1000, "1000", "1000"}, {nullptr, 1000, "1000", "1000"},
      {"2.5", 2, "2.5", "2.5"},       {"1000ms", 1000, "1000ms", "1000"},
      {"-40", -40, "-40", "-40"},     {"3.5", 4, "3.5", "3.5"},
  };
  STATUS::StartStatusLog(false);
  for (const Case& c : cases) {
    SetStatus(c.stored ? std::string("Pulse=") + c.stored + "\r\n" : "");
    // Removing the log gives each case a log of its own to check.
    std::remove(testenv::Host("C:\\Program\\STATUS.log").c_str());
    EXPECT_EQ(STATUS::RetrievePulse(), c.pulse) << (c.stored ? c.stored : "none");
    EXPECT_EQ(Stored("Pulse"), c.after);
    EXPECT_TRUE(LogTexts().ends_with(std::string("Retrieved ZUN Pulse as [") + c.logged + "]\n"))
        << LogTexts();
  }
}

TEST(RetrieveLocalID, CachedAnswerHoldsForTheRunOnceNotEmpty) {
  struct Case {
    bool cache;
    const char* first;
    const char* second;  // the entry changed to this before the second call
    const char* second_answer;
    int reads_logged;
  } cases[] = {
      {true, "10.0.0.1", "10.0.0.2", "10.0.0.1", 1},
      {false, "10.0.0.1", "10.0.0.2", "10.0.0.2", 2},
      {true, "", "10.0.0.2", "10.0.0.2", 2},
  };
  for (const Case& c : cases) {
    // Each case starts with nothing remembered: an empty local ID is never remembered as one.
    SetStatus("");
    // A read with caching off replaces whatever an earlier case remembered with the empty entry.
    STATUS::SetCacheLocalID(false);
    STATUS::RetrieveLocalID();
    STATUS::SetCacheLocalID(c.cache);
    // The log starts after that clearing read, so only the two reads below are counted.
    STATUS::StartStatusLog(false);
    SetStatus(std::string("Local ID=") + c.first + "\r\n");
    EXPECT_EQ(STATUS::RetrieveLocalID(), c.first);
    SetStatus(std::string("Local ID=") + c.second + "\r\n");
    EXPECT_EQ(STATUS::RetrieveLocalID(), c.second_answer);
    EXPECT_EQ(status_test::CountLogTexts("Retrieved local ID as ["), c.reads_logged) << LogTexts();
  }
}

}  // namespace

/*
 * Drives LocateStatusDatabank, StartStatusLog and the size guard against the test environment's
 * host files, and checks each step by the STATUS.log record texts it leaves, in order. Window
 * hooks stand in for the warning box and for event processing. The event hook plays an Upkeep that
 * rewrites the databank while WaitForUpkeep loops, since that loop calls ProcessPendingEvents
 * between its once-a-second checks. HoldRunning makes this process the running Upkeep, so
 * IsRunning answers True until the databank says otherwise. The global scene is shared by the
 * hooks and is reset by each guard test before it runs.
 */
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/hooks.h"
#include "framework/status/status.h"
#include "framework/status/status_test_util.h"
#include "tests/support/test_env.h"

namespace {

using status_test::kStatus;
using status_test::LogTexts;
using status_test::SetStatus;

// STATUS bytes of exactly `size`: the given entries, then a filler line without "=".
std::string StatusOfSize(const std::string& entries, size_t size) {
  // The size must be at least entries.size() + 2; the filler takes the rest. For example, the 19
  // bytes of "Upkeep running=No\r\n" with a size of 60000 get 59979 'x' and a CR LF.
  return entries + std::string(size - entries.size() - 2, 'x') + "\r\n";
}

// ClearCaches makes the Query read C:\FileLoc again, so the default path found in the temp dir
// must have been written to the file, not only cached.
TEST(LocateStatusDatabank, EmptyEntryTakesTheTempDirAndRecordsIt) {
  STATUS::StartStatusLog(false);
  STATUS::LocateStatusDatabank();
  EXPECT_EQ(STATUS::StatusDatabankPath(), "C:\\Temp\\STATUS");
  Data::ClearCaches();
  EXPECT_EQ(Data::Query("C:\\FileLoc", "STATUS"), "C:\\Temp\\STATUS");
  EXPECT_EQ(LogTexts(),
            "Located STATUS databank in [C:\\Temp\\STATUS]\n"
            "Determined if [Upkeep] is installed as [False]\n"
            "\n");
}

// The spaces around "=" are kept, and no "STATUS=" appears, so the recorded entry was read and no
// second entry was added.
TEST(LocateStatusDatabank, RecordedPathIsUsedAndNotWritten) {
  testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), "STATUS = C:\\Shared\\STATUS\r\n");
  STATUS::LocateStatusDatabank();
  EXPECT_EQ(STATUS::StatusDatabankPath(), "C:\\Shared\\STATUS");
  std::string fileloc = testenv::ReadHostFile(testenv::Host("C:\\FileLoc"));
  EXPECT_TRUE(fileloc.starts_with("STATUS = C:\\Shared\\STATUS\r\n")) << fileloc;
  EXPECT_EQ(fileloc.find("STATUS="), std::string::npos) << fileloc;
}

// Before StartStatusLog, Log writes nothing, so the first IsRunning leaves no log. With
// keepPrevious true the current log becomes ".x" and an older ".x" goes; with false the current
// log is deleted and ".x" stays.
TEST(StartStatusLog, KeepsOrDropsThePreviousLogAndNothingIsLoggedBeforeIt) {
  std::string log = testenv::Host("C:\\Program\\STATUS.log");
  STATUS::LocateStatusDatabank();
  STATUS::IsRunning("Vorrik");
  EXPECT_FALSE(platform::FileExists("C:\\Program\\STATUS.log"));
  testenv::WriteHostFile(log + ".x", "older");
  STATUS::StartStatusLog(true);  // no current log: the old ".x" goes, nothing new appears
  EXPECT_FALSE(platform::FileExists("C:\\Program\\STATUS.log.x"));
  EXPECT_FALSE(platform::FileExists("C:\\Program\\STATUS.log"));
  STATUS::IsRunning("Vorrik");
  STATUS::StartStatusLog(true);
  EXPECT_NE(testenv::ReadHostFile(log + ".x").find("Determined if [Vorrik] is running"),
            std::string::npos);
  testenv::WriteHostFile(log, "current");
  STATUS::StartStatusLog(false);
  EXPECT_FALSE(platform::FileExists("C:\\Program\\STATUS.log"));
  EXPECT_TRUE(platform::FileExists("C:\\Program\\STATUS.log.x"));
}

// IsInstalled answers False, so GuardSize never runs and no "Databank size" record appears, even
// at 60000 bytes.
TEST(SizeGuard, UninstalledUpkeepLeavesAnyDatabankAlone) {
  STATUS::StartStatusLog(false);
  SetStatus(StatusOfSize("Upkeep running=No\r\n", 60000));
  STATUS::LocateStatusDatabank();
  EXPECT_EQ(LogTexts(),
            "Located STATUS databank in [C:\\Temp\\STATUS]\n"
            "Determined if [Upkeep] is installed as [False]\n"
            "\n");
}

// The window hooks of the guard tests: the warning box is recorded, and the event processing
// plays the part of an Upkeep that is already running and finishes its work.
struct GuardScene {
  std::vector<std::string> warnings;
  // The count of "Waiting..." records when the databank was set to 51200 bytes; -1 until then.
  int waiting_lines_at_big_size = -1;
  // 0 before Upkeep acts, 1 once the databank is at 51200 bytes, 2 once it is below that.
  int stage = 0;
};
GuardScene scene;

int CountWaiting() {
  return status_test::CountLogTexts("Waiting...\n");
}

void RecordWarning(const std::string& title, const std::string& text) {
  scene.warnings.push_back(title + "|" + text);
}

// Upkeep stops with the databank still at 51200 bytes; two checks later it is below that.
void UpkeepFinishesLate() {
  // Each "Waiting..." record marks one check of WaitForUpkeep. The hook acts between checks, so
  // the check after a rewrite is the first to see it.
  int waiting = CountWaiting();
  if (scene.stage == 0 && waiting >= 1) {
    SetStatus(StatusOfSize("Upkeep path=C:\\Tools\\Upkeep.EXE\r\nUpkeep running=No\r\n", 51200));
    scene.waiting_lines_at_big_size = waiting;
    scene.stage = 1;
  } else if (scene.stage == 1 && waiting >= scene.waiting_lines_at_big_size + 2) {
    SetStatus(StatusOfSize("Upkeep path=C:\\Tools\\Upkeep.EXE\r\nUpkeep running=No\r\n", 51199));
    scene.stage = 2;
  }
}

void UpkeepFinishesAtOnce() {
  if (scene.stage == 0 && CountWaiting() >= 1) {
    std::string bytes = status_test::StatusBytes();
    // "running=No " has the same 11 bytes as "running=Yes", so the file keeps its size. At 30721
    // it is below 51200, and the next check ends the wait.
    bytes.replace(bytes.find("running=Yes"), 11, "running=No ");
    testenv::WriteHostFile(testenv::Host(kStatus), bytes);
    scene.stage = 1;
  }
}

TEST(SizeGuard, StopsOnlyAboveThirtyKilobytes) {
  platform::InstallWindowHooks({RecordWarning, UpkeepFinishesAtOnce, nullptr});
  STATUS::StartStatusLog(false);
  struct Case {
    size_t size;
    bool stops;
  } cases[] = {{30720, false}, {30721, true}};
  for (const Case& c : cases) {
    scene = GuardScene();
    // Each case starts its log afresh, so LogTexts holds only that case's records.
    std::remove(testenv::Host("C:\\Program\\STATUS.log").c_str());
    SetStatus(StatusOfSize("Upkeep path=C:\\Tools\\Upkeep.EXE\r\nUpkeep running=Yes\r\n", c.size));
    ASSERT_TRUE(status_test::HoldRunning("Upkeep"));  // this process plays the running Upkeep
    STATUS::LocateStatusDatabank();
    std::string texts = LogTexts();
    EXPECT_NE(texts.find("Databank size [" + std::to_string(c.size) + "]\n"), std::string::npos);
    EXPECT_EQ(scene.warnings.size(), c.stops ? 1u : 0u) << c.size;
    EXPECT_EQ(texts.find("Problem. Starting Upkeep program.") != std::string::npos, c.stops);
    EXPECT_EQ(texts.find("Upkeep program finnished.") != std::string::npos, c.stops);
  }
  ASSERT_EQ(scene.warnings.size(), 1u);
  EXPECT_EQ(scene.warnings[0],
            "ZUN STATUS subsystem|The STATUS databank size has been determined to be too big "
            "(over 30k), which would otherwise cause this application to stop responding. "
            "\r\n\r\nThis application will now wait until the error is repaired and then resume "
            "loading.\r\n\r\nPress OK to begin.");
}

TEST(SizeGuard, MeasuresTheDatabankItsEntryNamesAsQueryFindsIt) {
  // "STATUS" without a folder: Query and Set use the program's folder, whatever the working
  // folder, and so does the guard. A big file of that name in the working folder is not it.
  scene = GuardScene();
  platform::InstallWindowHooks({RecordWarning, nullptr, nullptr});
  // An entry without a folder resolves to C:\Program\STATUS, which is small, while the 40000-byte
  // file in the working folder is left alone; the size logged is that of the entries alone.
  testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), "STATUS=STATUS\r\n");
  const std::string entries = "Upkeep path=C:\\Tools\\Upkeep.EXE\r\n";
  testenv::WriteHostFile(testenv::Host("C:\\Program\\STATUS"), entries);
  std::filesystem::create_directories(testenv::Host("C:\\Elsewhere"));
  testenv::WriteHostFile(testenv::Host("C:\\Elsewhere\\STATUS"), StatusOfSize(entries, 40000));
  std::filesystem::current_path(testenv::Host("C:\\Elsewhere"));
  STATUS::StartStatusLog(false);
  STATUS::LocateStatusDatabank();
  EXPECT_EQ(scene.warnings.size(), 0u);
  EXPECT_EQ(LogTexts(),
            "Located STATUS databank in [STATUS]\n"
            "Determined if [Upkeep] is installed as [True]\n"
            "Databank size [" +
                std::to_string(entries.size()) + "]\n\n");
}

TEST(LocateStatusDatabank, SharedTempFolderGivesThePrivateOneInsideIt) {
  // TEMP names a folder that others can write, as /tmp is.
  std::filesystem::permissions(testenv::Host("C:\\Temp"), std::filesystem::perms::all);
  STATUS::LocateStatusDatabank();
  // The temp folder can be written by all, so the databank lies in a folder named after the
  // effective user ID inside it.
  const std::string expected = "C:\\Temp\\zun-" + std::to_string(geteuid()) + "\\STATUS";
  EXPECT_EQ(STATUS::StatusDatabankPath(), expected);
  STATUS::RegisterApplication("Vorrik");
  // Registration writes the databank at that path.
  EXPECT_TRUE(platform::FileExists(expected));
}

TEST(SizeGuard, WaitsWhileUpkeepRunsAndWhileTheDatabankIsFiftyKilobytesOrMore) {
  scene = GuardScene();
  platform::InstallWindowHooks({RecordWarning, UpkeepFinishesLate, nullptr});
  STATUS::StartStatusLog(false);
  SetStatus(StatusOfSize("Upkeep path=C:\\Tools\\Upkeep.EXE\r\nUpkeep running=Yes\r\n", 40000));
  ASSERT_TRUE(status_test::HoldRunning("Upkeep"));  // this process plays the running Upkeep
  STATUS::LocateStatusDatabank();
  EXPECT_EQ(scene.stage, 2);
  // At 40000 bytes the first check is below 51200, so it asks whether Upkeep runs and gets True;
  // the hook then sets 51200.
  std::string texts = LogTexts();
  std::string expected_start =
      "Located STATUS databank in [C:\\Temp\\STATUS]\n"
      "Determined if [Upkeep] is installed as [True]\n"
      "Databank size [40000]\n"
      "Problem. Starting Upkeep program.\n"
      "Supposed to make sure [Upkeep] is running...\n"
      "Determined if [Upkeep] is installed as [True]\n"
      "Determined if [Upkeep] is running as [True]\n"
      " App now running!\n"
      "Waiting...\n"
      "Determined if [Upkeep] is running as [True]\n"
      "Waiting...\n";
  EXPECT_TRUE(texts.starts_with(expected_start)) << texts;
  // At 51200 bytes the program kept waiting without asking Upkeep; below it, the wait ended.
  EXPECT_GE(CountWaiting(), scene.waiting_lines_at_big_size + 3);
  EXPECT_TRUE(
      texts.ends_with("Waiting...\n"
                      "Determined if [Upkeep] is running as [False]\n"
                      "Upkeep program finnished.\n"
                      "\n"))
      << texts;
}

}  // namespace

namespace {

int guard_events = 0;
void CountGuardEvents() {
  ++guard_events;
}

TEST(SizeGuard, UpkeepThatNeverFinishesIsGivenUpAtTheWaitLimit) {
  // Only the event hook is set, and it counts the passes of the wait loop.
  platform::InstallWindowHooks({nullptr, CountGuardEvents, nullptr});
  STATUS::StartStatusLog(false);
  // The program's limit is a minute; a shorter one shows the same give-up.
  STATUS::SetWaitLimitSeconds(2);
  SetStatus(StatusOfSize("Upkeep path=C:\\Tools\\Upkeep.EXE\r\nUpkeep running=Yes\r\n", 40000));
  ASSERT_TRUE(status_test::HoldRunning("Upkeep"));  // this process plays the running Upkeep
  int64_t start = platform::MonotonicNanoseconds();
  STATUS::LocateStatusDatabank();
  // The deadline is two seconds after the wait starts, so LocateStatusDatabank returns no sooner.
  double waited = (platform::MonotonicNanoseconds() - start) / 1e9;
  EXPECT_GE(waited, 2.0) << "the wait lasts until the limit";
  std::string texts = LogTexts();
  // The databank stays at 40000 bytes and the held lock keeps IsRunning True, so only the deadline
  // ends the wait.
  EXPECT_TRUE(
      texts.ends_with("Waiting...\n"
                      "Determined if [Upkeep] is running as [True]\n"
                      "Gave up waiting for Upkeep after 2 seconds; going on.\n"
                      "\n"))
      << texts;
  EXPECT_EQ(texts.find("Upkeep program finnished."), std::string::npos);
  EXPECT_GT(guard_events, 0) << "the window stays responsive while the guard waits";
}

}  // namespace

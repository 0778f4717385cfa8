/*
 * Tests the shrinking in two layers. ShrunkLines is run on line vectors whose expected output is
 * worked out by hand from the dropping order. ShrinkStatusDatabank is run on a real file in the
 * test environment's host folder and checked by size, content, Data::Query and the files left
 * behind. Program and Join build inputs from whole registrations. Bytes counts each line plus two
 * for CR LF, as the shrinker does, so a limit can be set one byte off a boundary.
 */
#include "tools/upkeep/shrink.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "tests/support/test_env.h"

namespace {

using Lines = std::vector<std::string>;

// The lines of one registered program.
Lines Program(const std::string& app, const std::string& running, const std::string& date,
              const std::string& time) {
  // Keys come out in mixed case ("Old running"); the shrinker upper-cases them, so they still end
  // in the registration suffixes.
  return {app + " running=" + running, app + " last login date=" + date,
          app + " last login time=" + time, app + " path=C:\\" + app + ".EXE"};
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

int64_t Bytes(const Lines& lines) {
  int64_t bytes = 0;
  for (const std::string& line : lines) bytes += static_cast<int64_t>(line.size()) + 2;
  return bytes;
}

TEST(ShrunkLines, BlankAndRepeatedLinesGoFirstAndThatMaySuffice) {
  // The second "A running" repeats the key "A RUNNING" once trimmed and upper-cased. The second
  // "note" repeats a raw text, while "  note" differs by its blanks and stays. "B info" has no
  // value and "=orphan" no key.
  Lines lines = {"Local ID=10.0.0.1", "", "   ", "A running=Yes", "a running = No", "note", "note",
                 "B info=   ", "=orphan", "Pulse=1000", "A path=C:\\A.EXE", "  note",
                 // Read as "" while its first line is blank: a later value must not come to light.
                 "C running=", "C running=Yes"};
  // What is left is below 1000 bytes, so no program is dropped.
  EXPECT_EQ(upkeep::ShrunkLines(lines, 1000), (Lines{"Local ID=10.0.0.1", "A running=Yes", "note",
                                                     "Pulse=1000", "A path=C:\\A.EXE", "  note"}));
}

// Older (2025-01-15) sorts before Old (2025-12-31) and Newer (2026-06-01). Busy has the oldest
// login but runs, so it is never a candidate. "no" counts as not running, since only "YES" after
// upper-casing does.
TEST(ShrunkLines, ProgramsThatDoNotRunGoOldestLastLoginFirst) {
  Lines old_app = Program("Old", "No", "12-31-2025", "23:59:59");
  Lines older_app = Program("Older", "No", "01-15-2025", "08:00:00");
  Lines newer_app = Program("Newer", "no", "06-01-2026", "07:00:00");
  Lines running = Program("Busy", "Yes", "01-01-2020", "00:00:00");
  Lines machine = {"Local ID=10.0.0.1", "Pulse=250"};
  // "Old Author" has the key "OLD AUTHOR", whose longest registered prefix is "OLD", so it leaves
  // with Old's registration.
  Lines lines = Join({machine, old_app, {"Old Author=Somebody"}, running, older_app, newer_app});
  struct Case {
    int64_t limit;
    Lines kept;
  } cases[] = {
      // Dropping the oldest one is enough.
      {Bytes(lines) - Bytes(older_app) + 1,
       Join({machine, old_app, {"Old Author=Somebody"}, running, newer_app})},
      // Two must go: the oldest and the next; information goes with its program.
      {Bytes(Join({machine, running, newer_app})) + 1, Join({machine, running, newer_app})},
      // Below what running programs need: everything else goes, they stay.
      {10, Join({machine, running})},
  };
  // The first limit is one byte above the size without Older, so the loop stops before Old. Limit
  // 10 cannot be met; every candidate goes, and the machine keys, owned by no program, stay.
  for (const Case& c : cases) {
    Lines kept = upkeep::ShrunkLines(lines, c.limit);
    EXPECT_EQ(kept, c.kept) << "limit " << c.limit;
  }
}

// OwnerOf tries the longest prefix first, so "VORRIK CITY ID" belongs to the running Vorrik City
// and stays, while "VORRIK ID" belongs to Vorrik and goes. Vorrik Weapons (2023) goes before
// Vorrik (2024); both keep only their path lines.
TEST(ShrunkLines, GameProgramsStayInstalled) {
  Lines lines = Join({Program("Vorrik", "No", "01-01-2024", "10:00:00"),
                      Program("Vorrik City", "Yes", "01-01-2024", "10:00:00"),
                      {"Vorrik ID=ZUN game Vorrik -- Main menu v100", "Vorrik City ID=city"},
                      Program("Vorrik Weapons", "No", "01-01-2023", "10:00:00")});
  EXPECT_EQ(upkeep::ShrunkLines(lines, 10),
            Join({{"Vorrik path=C:\\Vorrik.EXE"},
                  Program("Vorrik City", "Yes", "01-01-2024", "10:00:00"),
                  {"Vorrik City ID=city", "Vorrik Weapons path=C:\\Vorrik Weapons.EXE"}}));
}

// The 200 registrations share a date and differ in time, from App 0 at 00:00:00 to App 199 at
// 03:19:00, so App 0 goes first. The two blank lines go too, leaving Local ID last.
TEST(ShrinkStatusDatabank, RewritesTheDatabankAndLeavesNoSwapFile) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:00", i / 60, i % 60);
    for (const std::string& line : Program("App " + std::to_string(i), "No", "01-01-2025", time)) {
      bytes += line + "\r\n";
    }
  }
  bytes += "\r\n\r\nLocal ID=10.0.0.1\r\n";
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\STATUS"), bytes);
  upkeep::ShrinkStatusDatabank("C:\\Temp\\STATUS", 4000);
  std::string after = testenv::ReadHostFile(testenv::Host("C:\\Temp\\STATUS"));
  EXPECT_LT(after.size(), 4000u);
  // One registration is a little over 100 bytes, and dropping stops as soon as the total is below
  // 4000.
  EXPECT_GT(after.size(), 3000u) << "programs are dropped only while the databank is too big";
  EXPECT_TRUE(after.ends_with("Local ID=10.0.0.1\r\n"));
  EXPECT_EQ(after.find("App 0 "), std::string::npos);
  EXPECT_NE(after.find("App 199 running=No\r\n"), std::string::npos);
  EXPECT_EQ(Data::Query("C:\\Temp\\STATUS", "Local ID"), "10.0.0.1");
  // No DSP.* file is left in C:\Temp, so the rewrite's swap file was removed.
  EXPECT_TRUE(platform::ListFiles("C:\\Temp", "DSP.*").empty());
}

// The default limit, 23040, is above the file's size, but the blank lines still change the result,
// so a rewrite is attempted. That write of over 300 bytes passes the 100-byte RLIMIT_FSIZE.
TEST(ShrinkStatusDatabank, ADatabankThatCannotBeWrittenStaysAsItWas) {
  // Blank lines to drop, and more bytes than the file-size limit below lets anyone write; the
  // move to the swap file needs no room at all.
  std::string bytes = "Local ID=10.0.0.1\r\n\r\n" + std::string(300, 'x') + "\r\n\r\n";
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\STATUS"), bytes);
  // Ignoring SIGXFSZ makes the oversized write fail with an error instead of ending the test
  // process.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {100, 100};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  upkeep::ShrinkStatusDatabank("C:\\Temp\\STATUS");
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\STATUS")), bytes);
  EXPECT_TRUE(platform::ListFiles("C:\\Temp", "*.TMP*").empty());
}

// Nothing here is blank, repeated or empty, and the file is far below the limit, so the test
// expects the file stamp to stay the same.
TEST(ShrinkStatusDatabank, LeavesATidyDatabankUntouched) {
  std::string bytes = "Local ID=10.0.0.1\r\nVorrik running=No\r\nVorrik path=C:\\V.EXE\r\n";
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\STATUS"), bytes);
  platform::FileStamp before = platform::GetFileStamp("C:\\Temp\\STATUS");
  upkeep::ShrinkStatusDatabank("C:\\Temp\\STATUS");
  EXPECT_EQ(platform::GetFileStamp("C:\\Temp\\STATUS"), before);
  // A blank line is reason enough to rewrite it.
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\STATUS"), bytes + "\r\n");
  // The added "\r\n" is one empty line; dropping it writes back exactly the first bytes.
  upkeep::ShrinkStatusDatabank("C:\\Temp\\STATUS");
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\STATUS")), bytes);
}

}  // namespace

// The size guard with an installed Upkeep that really runs and shrinks the STATUS databank.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "framework/status/status.h"
#include "tests/support/test_env.h"

namespace {

TEST(Upkeep, SizeGuardStartsItAndItShrinksTheDatabankWhileKeepingWhatProgramsNeed) {
  // Upkeep installed as C:\Tools\Upkeep.EXE, as it would be on a machine.
  std::filesystem::create_directories(testenv::Host("C:\\Tools"));
  std::filesystem::copy_file(UPKEEP_EXE, testenv::Host("C:\\Tools\\Upkeep"));
  std::string bytes =
      "Local ID=10.0.0.1\r\nUpkeep path=C:\\Tools\\Upkeep.EXE\r\nUpkeep running=No\r\n"
      "Vorrik running=Yes\r\nVorrik path=C:\\Vorrik\\VorrikMain.EXE\r\n"
      "Vorrik City running=No\r\nVorrik City path=C:\\Vorrik\\VorrikCity.EXE\r\n"
      "Vorrik City last login date=01-01-2020\r\nVorrik City last login time=10:00:00\r\n";
  // Stale registrations of programs that ran once, well over the release size.
  for (int i = 0; i < 800; ++i) {
    std::string app = "Tool " + std::to_string(i);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:00", i / 60, i % 60);
    bytes += app + " running=No\r\n" + app + " last login date=02-03-2026\r\n" + app +
             " last login time=" + time + "\r\n" + app + " path=C:\\Tools\\" + app + ".EXE\r\n";
  }
  ASSERT_GT(bytes.size(), 51200u);
  testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), "STATUS=C:\\Temp\\STATUS\r\n");
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\STATUS"), bytes);

  STATUS::StartStatusLog(false);
  STATUS::LocateStatusDatabank();

  std::string log = testenv::ReadHostFile(testenv::Host("C:\\Program\\STATUS.log"));
  EXPECT_NE(log.find("Problem. Starting Upkeep program."), std::string::npos) << log;
  EXPECT_NE(log.find("Running application [Upkeep] (path is [C:\\Tools\\Upkeep.EXE]) in state [6]"),
            std::string::npos);
  EXPECT_NE(log.find(" App now running!"), std::string::npos) << log;
  EXPECT_NE(log.find("Upkeep program finnished."), std::string::npos) << log;
  // Shrunk to three quarters of the guard's limit, so that new registrations do not cross it soon.
  EXPECT_LT(platform::FileLength("C:\\Temp\\STATUS"), 30720 / 4 * 3);
  Data::ClearCaches();
  std::string status = "C:\\Temp\\STATUS";
  EXPECT_EQ(Data::Query(status, "Local ID"), "10.0.0.1");
  EXPECT_EQ(Data::Query(status, "Vorrik running"), "Yes");
  EXPECT_EQ(Data::Query(status, "Vorrik path"), "C:\\Vorrik\\VorrikMain.EXE");
  // The game's program that does not run lost its other entries first but stays installed.
  EXPECT_EQ(Data::Query(status, "Vorrik City path"), "C:\\Vorrik\\VorrikCity.EXE");
  EXPECT_EQ(Data::Query(status, "Vorrik City last login date"), "");
  // The oldest stale programs went, the newest stayed; Upkeep registered and unregistered.
  EXPECT_EQ(Data::Query(status, "Tool 0 path"), "");
  EXPECT_EQ(Data::Query(status, "Tool 799 path"), "C:\\Tools\\Tool 799.EXE");
  EXPECT_EQ(Data::Query(status, "Upkeep running"), "No");
  EXPECT_EQ(Data::Query(status, "Upkeep path"), "C:\\Tools\\Upkeep.EXE");
}

}  // namespace

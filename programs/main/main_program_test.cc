// The real VorrikMain program, installed with the sample game in C:\Vorrik of the test's own
// ZUN_ROOT and run offscreen.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/status/status.h"
#include "tests/e2e_processes.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using gametest::Status;

constexpr int kProgramWait = 60000;

class MainProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    fs::copy_file(VORRIK_MAIN, program_);
    fs::copy(VORRIK_GAME_DIR, folder_, fs::copy_options::recursive);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("ZUN_SHOW_STATE");
  }

  const std::string folder_ = testenv::Host("C:\\Vorrik");
  const std::string program_ = folder_ + "/VorrikMain";
  e2e::Processes processes_;
};

TEST_F(MainProgramTest, BuildsTheGameRegistersAndUnregistersWhenAskedToEnd) {
  const pid_t menu = processes_.Start(program_, {}, folder_);
  ASSERT_GT(menu, 0);
  ASSERT_TRUE(testenv::WaitFor([] { return Status("Vorrik running") == "Yes"; }, kProgramWait));
  // The structure is in place before the registration shows.
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Vorrik databanks at"), "C:\\Vorrik\\");
  EXPECT_EQ(Data::Query("C:\\Vorrik\\Matrix", "World2"), "C:\\Vorrik\\Southmarch.map");
  EXPECT_EQ(Data::Query("C:\\Vorrik\\Matrix", "Object1"), "C:\\Vorrik\\Longsword.wdn");
  // The registration writes "running" first and the path after it.
  EXPECT_TRUE(testenv::WaitFor([] { return Status("Vorrik path") == "C:\\Vorrik\\VorrikMain.EXE"; },
                               kProgramWait));

  // A desktop's logout closes the window as its close box does.
  processes_.RequestTermination(menu);
  EXPECT_TRUE(testenv::WaitFor([&] { return processes_.Ended(menu); }, kProgramWait));
  EXPECT_EQ(Status("Vorrik running"), "No");
}

TEST_F(MainProgramTest, StartsThroughTheRegistryAsTheOtherProgramsStartIt) {
  gametest::SetStatus("Vorrik path", "C:\\Vorrik\\VorrikMain.EXE");
  // Returns once the started main menu has registered.
  STATUS::EnsureRunning("Vorrik", 4);
  EXPECT_EQ(Status("Vorrik running"), "Yes");
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Vorrik matrix"), "C:\\Vorrik\\Matrix");
  pid_t menu = -1;
  ASSERT_TRUE(testenv::WaitFor([&] { return (menu = processes_.Find(program_)) > 0; }));
  processes_.RequestTermination(menu);
  EXPECT_TRUE(testenv::WaitFor([&] { return processes_.Ended(menu); }, kProgramWait));
  EXPECT_EQ(Status("Vorrik running"), "No");
}

}  // namespace

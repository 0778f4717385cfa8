// The STATUS registry tells the truth about the real programs: a program killed with SIGKILL is
// not running and is started again, a second copy of a program ends at once without touching
// STATUS, and SIGTERM, SIGINT and SIGHUP end a program as its close box does.
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/status/status.h"
#include "tests/e2e_processes.h"
#include "tests/support/child_process.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using gametest::SetStatus;
using gametest::Status;

constexpr char kGame[] = "C:\\Vorrik";
constexpr int kProgramWait = 60000;

struct Program {
  const char* built;  // the executable as built
  const char* app;    // the app name it registers
};

const Program kMain = {VORRIK_MAIN, "Vorrik"};
const Program kCombat = {VORRIK_COMBAT, "Vorrik Combat"};
const Program kCity = {VORRIK_CITY, "Vorrik City"};
const Program kRouter = {VORRIK_ROUTER, "ZUN Router"};
const Program kUpkeep = {VORRIK_UPKEEP, "Upkeep"};

void PrintTo(const Program& p, std::ostream* out) {
  *out << p.app;
}

std::string Installed(const Program& program) {
  return testenv::Host(std::string(kGame) + "\\" + fs::path(program.built).filename().string());
}

std::string StatusFile() {
  return testenv::Host("C:\\Temp\\STATUS");
}

// Runs an installed program in the game folder to its end.
child::Result RunToEnd(const std::string& program, const std::string& folder) {
  child::RunOptions options;
  options.folder = folder;
  return child::Run({program}, options);
}

class RegistryTruthTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path folder = testenv::Host(kGame);
    fs::create_directories(folder);
    for (const Program* program : {&kMain, &kCombat, &kCity, &kRouter, &kUpkeep}) {
      fs::copy_file(program->built, Installed(*program));
    }
    fs::copy(VORRIK_GAME_DIR, folder, fs::copy_options::recursive);
    folder_ = folder.string();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("ZUN_SHOW_STATE");
    // Every program and this test share one STATUS databank.
    testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), "STATUS=C:\\Temp\\STATUS\r\n");
    // The settings that programs would otherwise record at their first look: a program that runs
    // then leaves STATUS alone.
    testenv::WriteHostFile(StatusFile(), "Pulse=1000\r\nLocal ID=PC1\r\n");
  }

  // Starts a program and waits until it has registered and finished its start-up.
  pid_t StartRegistered(const Program& program) {
    const pid_t pid = processes_.Start(Installed(program), {}, folder_);
    EXPECT_GT(pid, 0);
    const std::string app = program.app;
    // The programs record their "ID" last; the router its input queue before it registers.
    EXPECT_TRUE(testenv::WaitFor(
        [&] {
          return Status(app + " running") == "Yes" &&
                 (app == "ZUN Router" || !Status(app + " ID").empty());
        },
        kProgramWait))
        << app;
    return pid;
  }

  e2e::Processes processes_;
  std::string folder_;
};

TEST_F(RegistryTruthTest, KilledMainMenuIsNotRunningAndIsStartedAgain) {
  const pid_t menu = StartRegistered(kMain);
  ASSERT_EQ(kill(menu, SIGKILL), 0);
  ASSERT_TRUE(testenv::WaitFor([&] { return processes_.Ended(menu); }));
  // The killed program could not unregister: its "Yes" is still there, and it is not believed.
  EXPECT_EQ(Status("Vorrik running"), "Yes");
  EXPECT_FALSE(STATUS::IsRunning("Vorrik"));
  EXPECT_EQ(Status("Vorrik running"), "No");
  // The combat and city programs start it again this way, as do the main menu's buttons.
  STATUS::EnsureRunning("Vorrik", 4);
  EXPECT_TRUE(STATUS::IsRunning("Vorrik"));
  pid_t again = -1;
  ASSERT_TRUE(testenv::WaitFor([&] { return (again = processes_.Find(Installed(kMain))) > 0; }));
  processes_.RequestTermination(again);
  EXPECT_TRUE(testenv::WaitFor([&] { return processes_.Ended(again); }, kProgramWait));
  EXPECT_EQ(Status("Vorrik running"), "No");
}

TEST_F(RegistryTruthTest, KilledAtRandomMomentsOfItsStartTheRegistryStaysTrueAndWhole) {
  // Entries of other programs must survive whatever moment the kill hits.
  SetStatus("Other running", "No");
  SetStatus("Other path", "C:\\Other\\Other.EXE");
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 4; ++round) {
    const pid_t menu = processes_.Start(Installed(kMain), {}, folder_);
    ASSERT_GT(menu, 0);
    platform::SleepMilliseconds(std::uniform_int_distribution<int>(0, 1500)(random));
    kill(menu, SIGKILL);
    ASSERT_TRUE(testenv::WaitFor([&] { return processes_.Ended(menu); }));
    EXPECT_FALSE(STATUS::IsRunning("Vorrik")) << "round " << round;
    EXPECT_NE(Status("Vorrik running"), "Yes") << "round " << round;
    EXPECT_EQ(Status("Other path"), "C:\\Other\\Other.EXE") << "round " << round;
  }
}

TEST_F(RegistryTruthTest, KilledRouterIsNotRunningAndANewOneStarts) {
  const pid_t router = StartRegistered(kRouter);
  ASSERT_EQ(kill(router, SIGKILL), 0);
  ASSERT_TRUE(testenv::WaitFor([&] { return processes_.Ended(router); }));
  EXPECT_FALSE(STATUS::IsRunning("ZUN Router"));
  // Its instance lock went with it.
  const pid_t next = StartRegistered(kRouter);
  EXPECT_FALSE(processes_.Ended(next));
  EXPECT_TRUE(STATUS::IsRunning("ZUN Router"));
}

class SecondCopyTest : public RegistryTruthTest, public testing::WithParamInterface<Program> {};

TEST_P(SecondCopyTest, EndsAtOnceWithoutTouchingStatusWhileTheFirstKeepsRunning) {
  const Program program = GetParam();
  const pid_t first = StartRegistered(program);
  const std::string before = testenv::ReadHostFile(StatusFile());
  const child::Result second = RunToEnd(Installed(program), folder_);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find(std::string(program.app) + " is already running on this computer"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(testenv::ReadHostFile(StatusFile()), before);
  EXPECT_FALSE(processes_.Ended(first));
  EXPECT_TRUE(STATUS::IsRunning(program.app));
  // The first copy, closed, is then rightly not running.
  processes_.RequestTermination(first);
  EXPECT_TRUE(testenv::WaitFor([&] { return processes_.Ended(first); }, kProgramWait));
  EXPECT_EQ(Status(std::string(program.app) + " running"), "No");
}

INSTANTIATE_TEST_SUITE_P(GamePrograms, SecondCopyTest, testing::Values(kMain, kCombat, kCity));

TEST_F(RegistryTruthTest, SecondUpkeepEndsAtOnceWithoutTouchingStatus) {
  // This process plays the Upkeep that runs already (a real one ends after its work).
  SetStatus("Upkeep running", "Yes");
  ASSERT_TRUE(STATUS::ClaimOneCopy("Upkeep"));
  const std::string before = testenv::ReadHostFile(StatusFile());
  const child::Result second = RunToEnd(Installed(kUpkeep), folder_);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("Upkeep is already running on this computer"), std::string::npos)
      << second.err;
  EXPECT_EQ(testenv::ReadHostFile(StatusFile()), before);
}

struct SignalCase {
  Program program;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.program.app << " " << strsignal(c.signal);
}

class SignalTest : public RegistryTruthTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, EndsTheProgramCleanlyWithItsEntryAtNo) {
  const SignalCase c = GetParam();
  const pid_t pid = StartRegistered(c.program);
  ASSERT_EQ(kill(pid, c.signal), 0);
  ASSERT_TRUE(testenv::WaitFor([&] { return processes_.Ended(pid); }, kProgramWait));
  // A program that the signal had ended at once would have left its "Yes".
  EXPECT_EQ(Status(std::string(c.program.app) + " running"), "No");
  EXPECT_FALSE(STATUS::IsRunning(c.program.app));
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalTest,
                         testing::Values(SignalCase{kRouter, SIGINT}, SignalCase{kRouter, SIGTERM},
                                         SignalCase{kMain, SIGHUP}, SignalCase{kCity, SIGINT},
                                         SignalCase{kCombat, SIGHUP}));

TEST_F(RegistryTruthTest, SighupReopensTheRoutersLogAndLeavesItRunning) {
  // The router runs as a service: SIGHUP asks it to reopen its log, as log rotation does.
  const pid_t pid = StartRegistered(kRouter);
  ASSERT_EQ(kill(pid, SIGHUP), 0);
  EXPECT_TRUE(testenv::WaitFor([&] {
    return testenv::ReadHostFile(testenv::Host(std::string(kGame) + "\\Router.log"))
               .find("Router log reopened (SIGHUP)") != std::string::npos;
  }));
  EXPECT_FALSE(processes_.Ended(pid));
  EXPECT_EQ(Status("ZUN Router running"), "Yes");
  EXPECT_TRUE(STATUS::IsRunning("ZUN Router"));
}

TEST_F(RegistryTruthTest, RouterThatCannotStartSaysWhy) {
  // Something that is no lock file stands where the router's lock belongs.
  fs::create_directories(testenv::Host("C:\\Temp\\ZUN Router.lock"));
  const child::Result router = RunToEnd(Installed(kRouter), folder_);
  EXPECT_EQ(router.status, 1);
  EXPECT_NE(router.err.find("cannot take the router's lock C:\\Temp\\ZUN Router.lock (Is a "
                            "directory)"),
            std::string::npos)
      << router.err;
  EXPECT_EQ(Status("ZUN Router running"), "");
}

}  // namespace

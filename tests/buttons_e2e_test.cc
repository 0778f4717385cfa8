// The main menu's four program buttons with the real programs: each opens its program, which
// registers itself, takes its messages through the router (the end of turn, the "?" query) and
// records that it no longer runs when it is asked to close. Offscreen, installed in C:\Vorrik of
// the test's own ZUN_ROOT with the sample game, the paths registered as the launcher registers
// them.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/qt/test_application.h"
#include "programs/main/main_window.h"
#include "tests/e2e_processes.h"
#include "tests/support/child_process.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using gametest::SetStatus;
using gametest::Status;

constexpr char kGame[] = "C:\\Vorrik";
constexpr int kProgramWait = 60000;  // starting a program waits up to 1.5 s per poll round

std::string Installed(const char* program) {
  return testenv::Host(std::string(kGame) + "\\" + fs::path(program).filename().string());
}
std::string Master(const std::string& key) {
  return Data::Query("C:\\FileLoc", key);
}
std::string RouterLog() {
  return testenv::ReadHostFile(testenv::Host("C:\\Vorrik\\Router.log"));
}

struct Button {
  const char* name;  // the main menu's button
  const char* app;
  const char* program;
  const char* id;  // the answer to "?"; "" for a program that gives none
};

TEST(MainMenuButtons, OpenEveryProgramWhichTakesItsMessagesAndClosesOnRequest) {
  qttest::Application();
  platform::SetProgramForTesting(kGame, "VorrikMain");
  const fs::path folder = testenv::Host(kGame);
  fs::create_directories(folder);
  const Button buttons[] = {
      {"World", "Vorrik World", VORRIK_WORLD, "ZUN Vorrik game -- World travel v100"},
      {"City", "Vorrik City", VORRIK_CITY, "ZUN Vorrik game -- City managment v100"},
      {"Weapons", "Vorrik Weapons", VORRIK_WEAPONS, "ZUN Vorrik game -- Weaponsmith v100"},
      {"Combat", "Vorrik Combat", VORRIK_COMBAT, ""},
  };
  for (const char* program : {VORRIK_MAIN, VORRIK_ROUTER, VORRIK_CONSOLE})
    fs::copy_file(program, Installed(program), fs::copy_options::overwrite_existing);
  for (const Button& button : buttons) {
    fs::copy_file(button.program, Installed(button.program), fs::copy_options::overwrite_existing);
    // As the launcher registers each program before the first game.
    SetStatus(std::string(button.app) + " path",
              std::string(kGame) + "\\" + fs::path(button.program).filename().string() + ".EXE");
  }
  fs::copy(VORRIK_GAME_DIR, folder, fs::copy_options::recursive);
  fs::current_path(folder);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("ZUN_SHOW_STATE");
  SetStatus("Local ID", "PC1");

  e2e::Processes processes;
  ASSERT_GT(processes.Start(Installed(VORRIK_ROUTER), {}, folder), 0);
  ASSERT_TRUE(testenv::WaitFor([] { return !Master("ZUNC PO Input").empty(); }));
  processes.Run(Installed(VORRIK_CONSOLE), {"inbox"}, folder);  // registers the "User" queue

  // The main menu of the installed game, built here so that the test can click its buttons.
  vorrik_main::MainWindow menu;
  menu.Load();
  for (const Button& button : buttons) {
    SCOPED_TRACE(button.app);
    auto* control = menu.findChild<QPushButton*>(button.name);
    ASSERT_NE(control, nullptr);
    // The click waits for the started program's registration.
    QTest::mouseClick(control, Qt::LeftButton);
    Data::ClearCaches();
    EXPECT_EQ(Status(std::string(button.app) + " running"), "Yes");
    EXPECT_GT(processes.Find(Installed(button.program)), 0);
    const std::string queue_key = std::string(button.app) + " interface";
    EXPECT_TRUE(testenv::WaitFor([&] { return !Master(queue_key).empty(); }, kProgramWait));
  }

  // A second copy of a running program says so and ends; the running one goes on.
  for (const char* program : {VORRIK_WORLD, VORRIK_WEAPONS}) {
    child::RunOptions options;
    options.folder = folder;
    const child::Result second = child::Run({Installed(program)}, options);
    EXPECT_EQ(second.status, 1) << program;
    EXPECT_NE(second.err.find("is already running on this computer; this copy ends."),
              std::string::npos)
        << second.err;
    EXPECT_GT(processes.Find(Installed(program)), 0) << program;
  }

  // Each answers "?" to the console that asked, through the router.
  for (const Button& button : buttons) {
    if (*button.id == '\0') continue;
    processes.Run(Installed(VORRIK_CONSOLE), {"send", std::string(button.app) + ": ?"}, folder);
    std::string inbox;
    EXPECT_TRUE(testenv::WaitFor([&] {
      inbox += processes.Run(Installed(VORRIK_CONSOLE), {"inbox"}, folder);
      return inbox.find(std::string("From PC1: ") + button.id) != std::string::npos;
    })) << button.app
        << ": " << inbox;
  }

  // The end of turn reaches the world-travel and weaponsmith programs, which take it.
  QTest::mouseClick(menu.findChild<QPushButton*>("EndTurn"), Qt::LeftButton);
  for (const char* app : {"Vorrik World", "Vorrik Weapons"}) {
    EXPECT_TRUE(testenv::WaitFor([&] {
      return RouterLog().find(std::string("for [") + app + "]: delivered") != std::string::npos;
    })) << RouterLog();
    const std::string queue = Master(std::string(app) + " interface");
    EXPECT_TRUE(testenv::WaitFor([&] { return platform::FileLength(queue) == 0; })) << app;
  }

  // Asked to close, as at logout, each records that it no longer runs.
  for (const Button& button : buttons) {
    const pid_t pid = processes.Find(Installed(button.program));
    processes.RequestTermination(pid);
    EXPECT_TRUE(testenv::WaitFor([&] { return processes.Ended(pid); })) << button.app;
    Data::ClearCaches();
    EXPECT_EQ(Status(std::string(button.app) + " running"), "No") << button.app;
  }
  menu.Unload();
}

}  // namespace

// The whole game end to end: the real programs and the router, offscreen, installed in C:\Vorrik
// of the test's own ZUN_ROOT together with the sample game.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/qt/frame.h"
#include "framework/qt/test_application.h"
#include "framework/status/status.h"
#include "programs/city/window.h"
#include "programs/main/main_window.h"
#include "tests/e2e_processes.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using gametest::SetStatus;
using gametest::Status;

constexpr char kGame[] = "C:\\Vorrik";
constexpr char kPlayer[] = "C:\\Vorrik\\tavo.psn";
constexpr int kProgramWait = 60000;  // starting a program waits up to 1.5 s per poll round

std::string Installed(const char* program) {
  return testenv::Host(std::string(kGame) + "\\" + fs::path(program).filename().string());
}

// The programs, the tools and the sample game, installed as the run command installs them.
void Install() {
  const fs::path folder = testenv::Host(kGame);
  fs::create_directories(folder);
  for (const char* program :
       {VORRIK_MAIN, VORRIK_COMBAT, VORRIK_CITY, VORRIK_ROUTER, VORRIK_CONSOLE}) {
    fs::copy_file(program, Installed(program), fs::copy_options::overwrite_existing);
  }
  fs::copy(VORRIK_GAME_DIR, folder, fs::copy_options::recursive);
}

std::string Master(const std::string& key) {
  return Data::Query("C:\\FileLoc", key);
}
std::string RouterLog() {
  return testenv::ReadHostFile(testenv::Host("C:\\Vorrik\\Router.log"));
}
std::string Caption(QWidget& window) {
  return window.findChild<qt_hooks::Frame*>("Frame2")->Caption().toStdString();
}

class GameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qttest::Application(); }

  void SetUp() override {
    // The windows built in this process are the installed game's: same folder, same databanks.
    platform::SetProgramForTesting(kGame, "VorrikMain");
    Install();
    fs::current_path(testenv::Host(kGame));
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("ZUN_SHOW_STATE");
    folder_ = testenv::Host(kGame);
  }

  e2e::Processes processes_;
  std::string folder_;
};

TEST_F(GameTest, PlaysEndToEnd) {
  // This computer is PC1, and the main menu is installed but not running.
  SetStatus("Local ID", "PC1");
  SetStatus("Vorrik path", "C:\\Vorrik\\VorrikMain.EXE");

  const pid_t router = processes_.Start(Installed(VORRIK_ROUTER), {}, folder_);
  ASSERT_GT(router, 0);
  ASSERT_TRUE(testenv::WaitFor([] { return !Master("ZUNC PO Input").empty(); }));
  // The "User" console's queue is registered at its first look into the inbox.
  processes_.Run(Installed(VORRIK_CONSOLE), {"inbox"}, folder_);
  ASSERT_FALSE(Master("User interface").empty());

  // 1. The city program, started alone, starts the main menu and waits for its registration.
  const pid_t city = processes_.Start(Installed(VORRIK_CITY), {}, folder_);
  ASSERT_GT(city, 0);
  ASSERT_TRUE(testenv::WaitFor([] { return Status("Vorrik running") == "Yes"; }, kProgramWait));
  EXPECT_GT(processes_.Find(Installed(VORRIK_MAIN)), 0) << "VorrikMain runs, started by the city";
  EXPECT_EQ(Status("Vorrik City running"), "Yes");
  EXPECT_EQ(Master("Vorrik databanks at"), "C:\\Vorrik\\");
  // Its message timer runs: the first tick registers the city's input queue.
  ASSERT_TRUE(
      testenv::WaitFor([] { return !Master("Vorrik City interface").empty(); }, kProgramWait));

  // 3. The city answers "?" to the console that asked.
  processes_.Run(Installed(VORRIK_CONSOLE), {"send", "Vorrik City: ?"}, folder_);
  std::string inbox;
  EXPECT_TRUE(testenv::WaitFor([&] {
    inbox += processes_.Run(Installed(VORRIK_CONSOLE), {"inbox"}, folder_);
    return inbox.find("From PC1: ZUN Vorrik game -- City managment v100") != std::string::npos;
  })) << inbox;

  // 4. An attack order from this computer goes on to the computer it names, through the router.
  const pid_t combat = processes_.Start(Installed(VORRIK_COMBAT), {}, folder_);
  ASSERT_GT(combat, 0);
  ASSERT_TRUE(
      testenv::WaitFor([] { return !Master("Vorrik Combat interface").empty(); }, kProgramWait));
  EXPECT_EQ(Status("Vorrik Combat running"), "Yes");
  processes_.Run(Installed(VORRIK_CONSOLE), {"send", "Vorrik Combat: ATTACK,PC7"}, folder_);
  EXPECT_TRUE(testenv::WaitFor([] {
    return RouterLog().find("From [PC1] to [PC7] for [Vorrik combat]") != std::string::npos;
  })) << RouterLog();

  // 2. The player moves to Ashford and the main menu ends the turn. The main menu's window is
  // built here from the same code, since a test cannot click into another process's window; its
  // "End turn" runs the real end of turn into the router, which delivers to the city program.
  Data::Set(kPlayer, "World X", "1");
  Data::Set(kPlayer, "World Y", "1");
  vorrik_main::MainWindow menu;
  menu.Load();
  auto* end_turn = menu.findChild<QPushButton*>("EndTurn");
  ASSERT_NE(end_turn, nullptr);
  QTest::mouseClick(end_turn, Qt::LeftButton);
  EXPECT_TRUE(testenv::WaitFor([] {
    return RouterLog().find("for [Vorrik City]: delivered") != std::string::npos;
  })) << RouterLog();
  EXPECT_EQ(Data::Query(kPlayer, "Moved"), "");  // the end of turn cleared the player's move
  // The city program takes the message from its queue.
  const std::string city_queue = Master("Vorrik City interface");
  EXPECT_TRUE(testenv::WaitFor([&] { return platform::FileLength(city_queue) == 0; }));

  // 5. Closing a window unregisters its program: the city and the combat program are asked to
  // close, as a desktop does at logout, and end.
  processes_.RequestTermination(city);
  EXPECT_TRUE(testenv::WaitFor([&] { return processes_.Ended(city); }));
  EXPECT_EQ(Status("Vorrik City running"), "No");
  processes_.RequestTermination(combat);
  EXPECT_TRUE(testenv::WaitFor([&] { return processes_.Ended(combat); }));
  EXPECT_EQ(Status("Vorrik Combat running"), "No");

  // The caption of a window in another process cannot be read, so the city window is now built
  // here, on the installed game, the router and the running main menu: it shows the local city,
  // and after the next end of turn the city the player has moved to.
  city::Window city_window;
  city_window.Load();
  EXPECT_EQ(Caption(city_window), "Ashford");
  Data::Set(kPlayer, "Map", "Southmarch.map");
  Data::Set(kPlayer, "World X", "5");
  Data::Set(kPlayer, "World Y", "3");
  QTest::mouseClick(end_turn, Qt::LeftButton);
  // The window's own timer takes the message from its queue.
  EXPECT_TRUE(testenv::WaitFor([&] {
    QCoreApplication::processEvents();
    return Caption(city_window) == "Karst";
  })) << Caption(city_window);
  city_window.Unload();
  EXPECT_EQ(Status("Vorrik City running"), "No");

  // 5. The main menu, started by the city program, closes in the same way.
  const pid_t main_menu = processes_.Find(Installed(VORRIK_MAIN));
  ASSERT_GT(main_menu, 0);
  processes_.RequestTermination(main_menu);
  EXPECT_TRUE(testenv::WaitFor([&] { return processes_.Ended(main_menu); }));
  EXPECT_EQ(Status("Vorrik running"), "No");
}

}  // namespace

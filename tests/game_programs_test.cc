// What the combat, city, world-travel and weaponsmith windows do alike at start-up and shut-down:
// each registers itself
// with its information, makes sure the main menu runs, and unregisters when its window closes.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/qt/program_window.h"
#include "framework/qt/test_application.h"
#include "framework/status/status.h"
#include "programs/city/window.h"
#include "programs/combat/window.h"
#include "programs/weapons/window.h"
#include "programs/world/window.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace {

using gametest::SetStatus;
using gametest::Status;

struct ProgramCase {
  const char* app;
  const char* id;
  std::function<std::unique_ptr<qt_hooks::ProgramWindow>()> make;
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
  *out << c.app;
}

class GameProgramTest : public testing::TestWithParam<ProgramCase> {
 protected:
  static void SetUpTestSuite() { qttest::Application(); }

  void SetUp() override {
    gametest::WriteDatabank("C:\\FileLoc", {"Vorrik databanks at=C:\\Game\\"});
    window_ = GetParam().make();
  }

  std::string App(const std::string& suffix) { return std::string(GetParam().app) + suffix; }

  std::unique_ptr<qt_hooks::ProgramWindow> window_;
};

TEST_P(GameProgramTest, LoadRegistersAndUnloadUnregisters) {
  window_->Load();
  EXPECT_EQ(Status(App(" running")), "Yes");
  EXPECT_EQ(Status(App(" Author")), "Tavo Renn of Quorvel");
  EXPECT_EQ(Status(App(" ID")), GetParam().id);
  window_->Unload();
  Data::ClearCaches();
  EXPECT_EQ(Status(App(" running")), "No");
}

TEST_P(GameProgramTest, LoadStartsTheMainMenuWithoutFocusAndWaitsForItsRegistration) {
  // A stand-in main menu that registers as "Vorrik" with the show state it was started in.
  std::filesystem::copy_file(VORRIK_TEST_REGISTRANT, testenv::Host("C:\\Program\\Menu"));
  setenv("VORRIK_TEST_APP_NAME", "Vorrik", 1);
  SetStatus("Vorrik path", "C:\\Program\\Menu.EXE");
  window_->Load();
  Data::ClearCaches();
  EXPECT_EQ(Status("Vorrik running"), "Yes");
  EXPECT_EQ(Status("Vorrik Show state"), "4");
}

TEST_P(GameProgramTest, ClosingTheWindowUnregistersAndEndsTheProgram) {
  window_->Load();
  EXPECT_EXIT(window_->close(), testing::ExitedWithCode(0), "");
  // The ended program (a copy of this one) wrote the entry in the shared STATUS databank.
  Data::ClearCaches();
  EXPECT_EQ(Status(App(" running")), "No");
}

// The cases' names in the test list, in the order of the cases.
const char* const kCaseNames[] = {"Combat", "City", "World", "Weapons"};

INSTANTIATE_TEST_SUITE_P(
    Programs, GameProgramTest,
    testing::Values(ProgramCase{"Vorrik Combat", "ZUN game Vorrik -- Combat view v100",
                                [] { return std::make_unique<combat::Window>(); }},
                    ProgramCase{"Vorrik City", "ZUN Vorrik game -- City managment v100",
                                [] { return std::make_unique<city::Window>(); }},
                    ProgramCase{"Vorrik World", "ZUN Vorrik game -- World travel v100",
                                [] { return std::make_unique<world::Window>(); }},
                    ProgramCase{"Vorrik Weapons", "ZUN Vorrik game -- Weaponsmith v100",
                                [] { return std::make_unique<weapons::Window>(); }}),
    [](const testing::TestParamInfo<ProgramCase>& info) {
      return std::string(kCaseNames[info.index]);
    });

}  // namespace

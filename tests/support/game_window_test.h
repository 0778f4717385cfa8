// The fixture of the tests of the game windows that stand beside the real main menu (world travel,
// the weaponsmith): the window and the main menu built offscreen in the test's own ZUN_ROOT, the
// sample game in the program folder "C:\Program", and the window's messages through its queue.
#pragma once
#include <string>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "framework/qt/window_test_fixture.h"
#include "programs/game/sample_game_testing.h"
#include "programs/main/main_window.h"
#include "tests/support/game_testing.h"

namespace gametest {

template <typename Window>
class GameWindowTest : public qttest::WindowTest<Window> {
 protected:
  // The window of the program `app`: its queue lies in the program folder, as the router's does.
  explicit GameWindowTest(const std::string& app)
      : messaging_{app, std::string(kSampleFolder) + app + ".interface.POF",
                   std::string(kSampleFolder) + "router.POF"} {}

  // The sample game in the program folder, built and published by the main menu, and the window
  // loaded on it.
  void LoadGame() {
    InstallSampleGame();
    messaging_.SetUp("PC1");
    menu_.Load();
    this->window_.Load();
  }
  // The text of the window's label of that name.
  std::string Text(const char* label) {
    return this->template Find<QLabel>(label)->text().toStdString();
  }
  // A message from this computer for the window, taken by its timer's tick.
  void Deliver(const std::string& message) {
    messaging_.Deliver("PC1", message);
    this->window_.ReceiverTick();
  }
  // The main menu's "End turn", and its message delivered to the window, which takes it.
  void EndTurn() {
    QTest::mouseClick(menu_.template findChild<QPushButton*>("EndTurn"), Qt::LeftButton);
    Deliver("End turn");
  }

  vorrik_main::MainWindow menu_;
  const Messaging messaging_;
};

}  // namespace gametest

// The three game windows carry the game's icon, as the desktop shows it in title bars and task
// switchers, rather than Qt's generic one.
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWindow>

#include "framework/qt/game_icon.h"
#include "framework/qt/program_window.h"
#include "framework/qt/test_application.h"
#include "programs/city/window.h"
#include "programs/combat/window.h"
#include "programs/main/main_window.h"

namespace {

struct WindowCase {
  const char* name;
  std::function<std::unique_ptr<qt_hooks::ProgramWindow>()> make;
};

TEST(WindowIcon, EveryWindowCarriesTheGamesIcon) {
  QApplication& app = qttest::Application();
  (void)app;
  const WindowCase cases[] = {
      {"MainMenu", [] { return std::make_unique<vorrik_main::MainWindow>(); }},
      {"Combat", [] { return std::make_unique<combat::Window>(); }},
      {"City", [] { return std::make_unique<city::Window>(); }},
  };
  const QImage expected = qt_hooks::GameIcon().pixmap(32, 32).toImage();
  ASSERT_FALSE(expected.isNull());
  for (const WindowCase& c : cases) {
    std::unique_ptr<qt_hooks::ProgramWindow> window = c.make();
    window->show();
    ASSERT_NE(window->windowHandle(), nullptr) << c.name;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.name;
    // The window's own icon, given once it is exposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->testAttribute(Qt::WA_SetWindowIcon); }, 5000))
        << c.name;
    // The icon handed to the window system, the one title bars and task switchers show.
    QIcon shown = window->windowHandle()->icon();
    ASSERT_FALSE(shown.isNull()) << c.name;
    EXPECT_EQ(shown.pixmap(32, 32).toImage(), expected) << c.name;
    window->hide();
  }
}

}  // namespace

/*
 * Checks ShowInState against a table of show states and ShowAsStarted against ZUN_SHOW_STATE,
 * looking at visibility, minimization and the show-without-activating attribute.
 */
#include "framework/qt/show_state.h"

#include <stdlib.h>

#include <ostream>

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "framework/qt/test_application.h"

namespace {

struct ShowCase {
  int state;
  bool minimized;
  bool without_focus;
};

// Names each parameterized case by its state alone in test output.
void PrintTo(const ShowCase& c, std::ostream* out) {
  *out << "state " << c.state;
}

class ShowStateTest : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowStateTest, WindowAppearsAsTheStarterAsked) {
  qttest::Application();
  const ShowCase& c = GetParam();
  QWidget window;
  qt_hooks::ShowInState(&window, c.state);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.isMinimized(), c.minimized);
  EXPECT_EQ(window.testAttribute(Qt::WA_ShowWithoutActivating), c.without_focus);
}

// State 3 is not in ShowInState's lists, so it is shown like 1: normal and taking the focus.
INSTANTIATE_TEST_SUITE_P(States, ShowStateTest,
                         testing::Values(ShowCase{0, false, false}, ShowCase{1, false, false},
                                         ShowCase{4, false, true}, ShowCase{6, true, true},
                                         ShowCase{2, true, false}, ShowCase{7, true, true},
                                         ShowCase{8, false, true}, ShowCase{3, false, false}));

// setenv replaces any earlier value; state 6 must give both minimized and without focus.
TEST(ShowAsStartedTest, ReadsTheShowStateFromTheEnvironment) {
  qttest::Application();
  setenv("ZUN_SHOW_STATE", "6", 1);
  QWidget window;
  qt_hooks::ShowAsStarted(&window);
  EXPECT_TRUE(window.isMinimized());
  EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
}

// With no ZUN_SHOW_STATE, the window shows normally and may take the focus, as a program started
// by hand.
TEST(ShowAsStartedTest, StartedByHandShowsNormally) {
  qttest::Application();
  unsetenv("ZUN_SHOW_STATE");
  QWidget window;
  qt_hooks::ShowAsStarted(&window);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
  EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));
}

}  // namespace

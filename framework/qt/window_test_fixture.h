// The fixture of the window tests: one window of the program, built offscreen in the test's own
// ZUN_ROOT after the process's one QApplication, and its controls found by their names.
#pragma once
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QSize>
#include <QWidget>

#include "framework/qt/test_application.h"

namespace qttest {

template <typename Window>
class WindowTest : public testing::Test {
 protected:
  // The window's control of that object name and kind; nullptr, and a test failure, when it has
  // none.
  template <typename Control = QWidget>
  Control* Find(const char* name) {
    auto* control = window_.template findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  // Checks the window's title and its size, which the user cannot change.
  void ExpectFixedWindow(const std::string& title, QSize size) {
    EXPECT_EQ(window_.windowTitle().toStdString(), title);
    EXPECT_EQ(window_.size(), size);
    EXPECT_EQ(window_.minimumSize(), size);
    EXPECT_EQ(window_.maximumSize(), size);
  }

  // Finds a control and checks that it lies in the control named `parent` and is hidden or shown
  // as `hidden` says; nullptr, and a test failure, when there is no such control.
  QWidget* ExpectPlaced(const char* name, const char* parent, bool hidden) {
    QWidget* control = Find(name);
    if (control == nullptr) return nullptr;
    EXPECT_EQ(control->parentWidget()->objectName().toStdString(), parent) << name;
    EXPECT_EQ(control->isHidden(), hidden) << name;
    return control;
  }

  QApplication& app_ = Application();  // before the window: widgets need the application
  Window window_;
};

}  // namespace qttest

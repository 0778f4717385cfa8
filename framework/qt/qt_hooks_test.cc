/*
 * Checks the Qt window hooks through the platform entry points after Install: a warning becomes a
 * modal warning box with its text converted for display, a wait runs queued Qt work, and ending
 * the program skips atexit handlers.
 */
#include "framework/qt/qt_hooks.h"

#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/platform/hooks.h"
#include "framework/qt/test_application.h"

namespace qt_hooks {
namespace {

TEST(QtHooksTest, WarningIsAModalWarningBoxWithTheTextForDisplay) {
  qttest::Application();
  Install();
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool seen = false;
  // The box is modal: look at it and close it from the event loop it runs.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    seen = true;
    box->accept();
  });
  closer.start(10);
  // The text is given as CP1252 bytes and must come back converted to UTF-8.
  platform::ShowWarning("STATUS", "Caf\xe9 \x80 too large");
  closer.stop();
  ASSERT_TRUE(seen);
  EXPECT_EQ(title, QString("STATUS"));
  EXPECT_EQ(text, QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac too large"));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));  // one OK button
}

TEST(QtHooksTest, ProcessPendingEventsRunsQueuedWork) {
  qttest::Application();
  Install();
  int ran = 0;
  QTimer::singleShot(0, [&] { ++ran; });
  // A zero-delay timer may need more than one pass to fire; the cap of 100 makes a broken hook
  // fail instead of hang.
  for (int i = 0; i < 100 && ran == 0; ++i) platform::ProcessPendingEvents();
  EXPECT_EQ(ran, 1);
}

// _Exit in a child process must give code 7 with no atexit output.
TEST(QtHooksDeathTest, EndProgramEndsAtOnce) {
  EXPECT_EXIT(
      {
        qttest::Application();
        Install();
        atexit([] { fputs("handler ran", stderr); });
        platform::EndProgram(7);
      },
      testing::ExitedWithCode(7), testing::Not(testing::HasSubstr("handler ran")));
}

}  // namespace
}  // namespace qt_hooks

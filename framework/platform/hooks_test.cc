/*
 * Tests the console forms of the window hooks and then installed forms; both kinds of test share
 * the process-wide hooks. The first test must therefore see no hooks installed yet. The death
 * tests run EndProgram in a child process, so the exit code and the standard error output can be
 * checked there.
 */
#include "framework/platform/hooks.h"

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

// The hooks are plain function pointers, so their lambdas cannot capture; they report through
// these globals.
std::string shown;
int processed = 0;

TEST(HooksTest, WithoutAWindowTheWarningGoesToStandardError) {
  testing::internal::CaptureStderr();
  ShowWarning("STATUS", "The STATUS databank is too large.");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "STATUS: The STATUS databank is too large.\n");
  ProcessPendingEvents();  // nothing to do, nothing happens
}

TEST(HooksTest, InstalledHooksAreCalled) {
  WindowHooks hooks;
  hooks.show_warning = [](const std::string& title, const std::string& text) {
    shown = title + "|" + text;
  };
  hooks.process_events = [] { ++processed; };
  InstallWindowHooks(hooks);
  testing::internal::CaptureStderr();
  ShowWarning("Title", "Text");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shown, "Title|Text");
  ProcessPendingEvents();
  ProcessPendingEvents();
  EXPECT_EQ(processed, 2);
}

TEST(HooksDeathTest, EndProgramEndsAtOnceWithTheCode) {
  EXPECT_EXIT(EndProgram(3), testing::ExitedWithCode(3), "");
  EXPECT_EXIT(EndProgram(0), testing::ExitedWithCode(0), "");
}

TEST(HooksDeathTest, EndProgramRunsNoExitHandlers) {
  // The pattern "^$" requires empty standard error, which shows the atexit handler never ran.
  EXPECT_EXIT(
      {
        atexit([] { fputs("handler ran", stderr); });
        EndProgram(5);
      },
      testing::ExitedWithCode(5), "^$");
}

// The hook exits with the code plus 10, so EndProgram(1) ending with 11 shows that the hook ended
// the program.
TEST(HooksDeathTest, AnInstalledEndHookIsUsed) {
  EXPECT_EXIT(
      {
        WindowHooks hooks;
        hooks.end_program = [](int code) { _Exit(code + 10); };
        InstallWindowHooks(hooks);
        EndProgram(1);
      },
      testing::ExitedWithCode(11), "");
}

// The hook returns, so the fallback in EndProgram still ends with code 4.
TEST(HooksDeathTest, AnEndHookThatReturnsStillEndsTheProgram) {
  EXPECT_EXIT(
      {
        WindowHooks hooks;
        hooks.end_program = [](int) {};
        InstallWindowHooks(hooks);
        EndProgram(4);
      },
      testing::ExitedWithCode(4), "");
}

}  // namespace
}  // namespace platform

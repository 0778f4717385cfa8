/*
 * Tests that SendShellCommand turns each command number into the expected Shell text, sends it as
 * a DO entry from the local ID, and logs the conversion after the send's own records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/io/io.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"

namespace {

using iotest::EntryTexts;
using iotest::kRouterQueue;

class ShellTest : public iotest::ConsoleTest {};

// Covers the nine known numbers, plus 0, 10 and -1, which all send an empty DO line rather than
// nothing.
TEST_F(ShellTest, CommandNumbersBecomeTexts) {
  struct Case {
    int32_t command;
    std::string parameter;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1, "10.0.0.7", "Shell: IP,10.0.0.7"},
      {2, "ignored", "Shell: Please synchronize"},
      {3, "ignored", "Shell: Send ID"},
      {4, "ignored", "Shell: Send ID List"},
      {5, "p", "Shell: ID,p"},
      {6, "p", "Shell: Remove,p"},
      {7, "p", "Shell: Status,p"},
      {8, "ignored", "Shell: Return, Vorrik City: Echo reply"},
      {9, "p", "Shell: ZUN Plug,p"},
      {0, "p", ""},
      {10, "p", ""},
      {-1, "p", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    platform::DeleteFile(kRouterQueue);
    std::string source;
    IO::SendShellCommand("Vorrik City", source, c.command, c.parameter);
    EXPECT_EQ(EntryTexts(kRouterQueue),
              std::vector<std::string>{"SET SOURCE = 10.0.0.1\r\nDO " + c.text + "\r\n"});
    EXPECT_EQ(source, "10.0.0.1");
  }
}

// Command 0 is used so that the empty text shows in both the send's and the conversion's log
// lines.
TEST_F(ShellTest, ConsoleLogFollowsTheSendRecords) {
  IO::StartConsoleLog(false);
  std::string source;
  IO::SendShellCommand("Vorrik City", source, 0, "p");
  EXPECT_EQ(iotest::LogTexts("C:\\Program\\Console_use.log"),
            (std::vector<std::string>{
                "Sent [SET SOURCE = 10.0.0.1\r\nDO ] to [C:\\Temp\\router.POF]",
                " SourceComputer = 10.0.0.1", " ToComputer = 0.0.0.0",
                " Text = ", "Converted control command; output = []", "AppName = Vorrik City",
                "SourceComputer = 10.0.0.1", "Command = 0", "Parameter = p"}));
}

}  // namespace

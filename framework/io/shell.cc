// Control commands for the program "Shell", sent as ordinary messages on this computer.
#include <string>

#include "framework/io/console_state.h"
#include "framework/io/io.h"

namespace IO {
namespace {

// Turns a Shell command number into its message text. 1 and 5 to 7 and 9 append Parameter after a
// comma. 2 to 4 ignore Parameter, and 8 builds an echo request from AppName instead. Any other
// number, 0 or negative included, gives "", which is still sent.
std::string ShellCommandText(const std::string& AppName, int32_t Command,
                             const std::string& Parameter) {
  switch (Command) {
    case 1:
      return "Shell: IP," + Parameter;
    case 2:
      return "Shell: Please synchronize";
    case 3:
      return "Shell: Send ID";
    case 4:
      return "Shell: Send ID List";
    case 5:
      return "Shell: ID," + Parameter;
    case 6:
      return "Shell: Remove," + Parameter;
    case 7:
      return "Shell: Status," + Parameter;
    case 8:
      return "Shell: Return, " + AppName + ": Echo reply";
    case 9:
      return "Shell: ZUN Plug," + Parameter;
    default:
      return "";
  }
}

}  // namespace

void SendShellCommand(const std::string& AppName, std::string& SourceComputer, int32_t Command,
                      const std::string& Parameter) {
  // Ignore error: SendShellCommand reports nothing; LastSendWritten tells
  (void)SendShellCommandChecked(AppName, SourceComputer, Command, Parameter);
}

platform::Result SendShellCommandChecked(const std::string& AppName, std::string& SourceComputer,
                                         int32_t Command, const std::string& Parameter) {
  const std::string text = ShellCommandText(AppName, Command, Parameter);
  platform::Result sent = SendMessageChecked(SourceComputer, "0.0.0.0", text);
  WriteConsoleLog("Converted control command; output = [" + text + "]");
  WriteConsoleLog("AppName = " + AppName);
  WriteConsoleLog("SourceComputer = " + SourceComputer);
  WriteConsoleLog("Command = " + std::to_string(Command));
  WriteConsoleLog("Parameter = " + Parameter);
  return sent;
}

}  // namespace IO

#include "framework/io/console_state.h"

#include "framework/file/file.h"
#include "framework/io/io.h"

namespace IO {
namespace {

struct ConsoleState {
  std::string last_source;         // source of the last message received
  bool last_send_written = false;  // the last message sent reached the router's queue
  bool console_log_on = false;
};

ConsoleState& State() {
  static ConsoleState state;
  return state;
}

}  // namespace

std::string LastSource() {
  return State().last_source;
}
bool LastSendWritten() {
  return State().last_send_written;
}
void SetLastSendWritten(bool written) {
  State().last_send_written = written;
}
void SetLastSource(const std::string& source) {
  State().last_source = source;
}
void SetConsoleLogOn() {
  State().console_log_on = true;
}

void WriteConsoleLog(const std::string& text) {
  if (State().console_log_on) File::WriteUsageLog("Console_use.log", text);
}

}  // namespace IO

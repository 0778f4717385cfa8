// Sending: every message goes as one entry into the router's input queue, which "C:\FileLoc"
// names under "ZUNC PO Input".
#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/io/console_state.h"
#include "framework/io/io.h"
#include "framework/status/status.h"

namespace IO {

void SendMessage(std::string& SourceComputer, const std::string& ToComputer,
                 const std::string& Text) {
  // Ignore error: SendMessage reports nothing; LastSendWritten tells
  (void)SendMessageChecked(SourceComputer, ToComputer, Text);
}

platform::Result SendMessageChecked(std::string& SourceComputer, const std::string& ToComputer,
                                    const std::string& Text) {
  if (SourceComputer.empty()) SourceComputer = "0.0.0.0";
  const std::string target = Data::Query(Data::master::kDatabank, Data::master::kRouterInput);
  std::string command;
  if (!ToComputer.empty() && ToComputer != "0.0.0.0") {
    command = "SENDTO [" + ToComputer + "] " + Text;
  } else {
    command = "DO " + Text;
  }
  // Replaces "0.0.0.0" in the caller's variable by the local ID.
  const std::string entry = File::AddSourceHeader(SourceComputer, command);
  // Without a registered router queue the target is empty and nothing is written.
  platform::Result written = File::WriteEntryChecked(target, entry);
  SetLastSendWritten(written.ok());
  WriteConsoleLog("Sent [" + entry + "] to [" + target + "]");
  WriteConsoleLog(" SourceComputer = " + SourceComputer);
  WriteConsoleLog(" ToComputer = " + ToComputer);
  WriteConsoleLog(" Text = " + Text);
  return written;
}

void Reply(const std::string& Text) {
  (void)ReplyChecked(Text);  // Ignore error: Reply reports nothing; LastSendWritten tells
}

platform::Result ReplyChecked(const std::string& Text) {
  std::string source = STATUS::RetrieveLocalID();
  return SendMessageChecked(source, LastSource(), Text);
}

void StartConsoleLog(bool keepPrevious) {
  File::StartUsageLog("Console_use.log", keepPrevious);
  SetConsoleLogOn();
}

}  // namespace IO

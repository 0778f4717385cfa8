// Receiving: the next message from a program's own input queue, registered in "C:\FileLoc"
// under the program's name and "interface".
#include <string>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/io/console_state.h"
#include "framework/io/io.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/text.h"

namespace IO {
namespace {

std::string QueueKeyWord(int32_t AppType) {
  if (AppType == 0) return Data::master::kInterfaceWord;
  if (AppType == 1) return Data::master::kOutboxWord;
  return "";
}

}  // namespace

std::string ReceiveMessage(const std::string& AppName, int32_t AppType) {
  const std::string word = QueueKeyWord(AppType);
  // Other types have no queue. Their key would end in a blank, and keys are compared trimmed, so
  // it would name the entry of the bare program name, which is no queue of this program.
  if (word.empty()) return "";
  const std::string key = Data::master::QueueKey(AppName, word);
  const std::string path = Data::Query(Data::master::kDatabank, key);
  if (path.empty()) {
    // Register the default queue; the first delivery creates the file.
    Data::Set(Data::master::kDatabank, key,
              platform::ProgramFolder() + "\\" + platform::Trim(AppName) + "." + word + ".POF");
    return "";
  }
  // The polled path: one lookup and one length test, no open file.
  if (platform::FileLength(File::ResolveInterfacePath(path)) <= 0) return "";

  const std::string text = File::ReadTopEntry(path);
  // The removal hands the message over: an entry that stays in the queue is not returned, so that
  // it is returned once, by the call that removes it.
  if (!text.empty() && !File::RemoveTopEntry(path)) return "";

  std::string message;
  if (platform::UpperCase(text).find("SET SOURCE") == std::string::npos) {
    SetLastSource("0.0.0.0");
    message = text;
  } else {
    const Data::LinePair pair = File::ParseSourceHeader(text);
    SetLastSource(pair.Key);
    message = pair.Value;
  }

  if (platform::Trim(message) == "!") {
    std::string source;
    SendMessage(source, LastSource(), "User:!!");
    message.clear();
  }

  WriteConsoleLog("Recieved [" + message + "]");
  WriteConsoleLog(" Source = " + LastSource());
  WriteConsoleLog(" AppName = " + AppName);
  WriteConsoleLog(" AppType = " + std::to_string(AppType));
  return message;
}

}  // namespace IO

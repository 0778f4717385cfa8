// The message groups of the console: send, receive, reply, shell and inbox. Together they make
// the "User" console: what programs answer to "User" arrives in `zun inbox`.
#include <charconv>
#include <cstdio>
#include <string>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/platform/files.h"
#include "framework/platform/process.h"
#include "framework/platform/signals.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

std::string Join(const Words& words, size_t from) {
  std::string text;
  for (size_t i = from; i < words.size(); ++i) {
    if (i > from) text += " ";
    text += words[i];
  }
  return text;
}

// A message for the terminal: CR LF becomes a newline, and it ends with one.
std::string ForTerminal(const std::string& message) {
  std::string out;
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
    out += message[i];
  }
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

bool ParseWholeNumber(const std::string& text, int32_t* number) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *number);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Warns when no router queue is registered: the message went nowhere.
int SentOrWarn() {
  if (!Data::Query("C:\\FileLoc", "ZUNC PO Input").empty()) return 0;
  std::fprintf(stderr,
               "zun: no router queue is registered (\"ZUNC PO Input\" in C:\\FileLoc), so the "
               "message went nowhere; start ZunRouter first\n");
  return 1;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

// Prints the messages waiting for "User". An entry that yields no message (a ping, answered by
// ReceiveMessage itself) is taken all the same, and the entries behind it are printed too.
void PrintInbox() {
  for (;;) {
    const std::string registered = Data::Query("C:\\FileLoc", "User interface");
    const std::string queue = registered.empty() ? "" : File::ResolveInterfacePath(registered);
    const platform::FileStamp before =
        queue.empty() ? platform::FileStamp{} : platform::GetFileStamp(queue);
    const std::string message = IO::ReceiveMessage("User", 0);
    if (!message.empty()) {
      std::printf("From %s: %s", IO::LastSource().c_str(), ForTerminal(message).c_str());
      continue;
    }
    // Nothing was taken when the queue stands as it stood: it is empty, or not yet registered.
    if (before.length <= 0 || platform::GetFileStamp(queue) == before) break;
  }
  std::fflush(stdout);
}

}  // namespace

int RunSend(const Words& args) {
  std::string from;
  std::string to;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    if ((args[i] == "--from" || args[i] == "--to") && i + 1 < args.size()) {
      (args[i] == "--from" ? from : to) = args[i + 1];
      ++i;
    } else {
      break;
    }
  }
  if (i >= args.size())
    return Misuse("send: TEXT is missing (zun send [--from ID] [--to ID] TEXT)");
  IO::SendMessage(from, to, Join(args, i));
  return SentOrWarn();
}

int RunReceive(const Words& args) {
  if (args.empty() || args.size() > 2) return Misuse("receive: usage: zun receive APP [TYPE]");
  int32_t type = 0;
  if (args.size() == 2 && (!ParseWholeNumber(args[1], &type) || (type != 0 && type != 1))) {
    return Misuse("receive: TYPE must be 0 (interface) or 1 (outbox)");
  }
  const std::string message = IO::ReceiveMessage(args[0], type);
  if (!message.empty()) {
    std::printf("%sSource: %s\n", ForTerminal(message).c_str(), IO::LastSource().c_str());
    std::fflush(stdout);
  }
  return 0;
}

int RunReply(const Words& args) {
  if (args.empty()) return Misuse("reply: TEXT is missing (zun reply TEXT)");
  // Without a message received earlier in this run there is nobody to answer.
  if (IO::LastSource().empty()) {
    return Misuse("reply: no message was received earlier in this script");
  }
  IO::Reply(Join(args, 0));
  return SentOrWarn();
}

int RunShell(const Words& args) {
  if (args.size() < 2 || args.size() > 3) {
    return Misuse("shell: usage: zun shell APP COMMAND [PARAMETER]");
  }
  int32_t command = 0;
  if (!ParseWholeNumber(args[1], &command)) {
    return Misuse("shell: COMMAND must be a whole number (1 to 9)");
  }
  std::string source;
  IO::SendShellCommand(args[0], source, command, args.size() == 3 ? args[2] : "");
  return SentOrWarn();
}

int RunInbox(const Words& args) {
  const bool follow = args.size() == 1 && args[0] == "--follow";
  if (!args.empty() && !follow) return Misuse("inbox: usage: zun inbox [--follow]");
  // Two readers of one queue would remove each other's entries: one inbox at a time.
  File::InitInterfaceFileAccess();
  if (!platform::HoldInstanceLock(File::InterfaceTempDir() + "\\User inbox.lock")) {
    std::fprintf(stderr, "zun: another zun inbox is reading the messages to \"User\"\n");
    return 1;
  }
  // The first call registers the queue of "User" when it has none.
  PrintInbox();
  if (!follow) return 0;
  platform::CatchTerminationRequests();
  while (!platform::TerminationRequested()) {
    const std::string queue = Data::Query("C:\\FileLoc", "User interface");
    // Wakes on a change in the queue's folder; the timeout lets a stop request end the loop.
    platform::WaitForFolderChange(FolderOf(File::ResolveInterfacePath(queue)), 250);
    PrintInbox();
  }
  return 0;
}

}  // namespace zun

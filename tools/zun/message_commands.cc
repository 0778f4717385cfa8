// The message groups of the console: send, receive, reply, shell and inbox. Together they make
// the "User" console: what programs answer to "User" arrives in `zun inbox`.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/platform/event_loop.h"
#include "framework/platform/files.h"
#include "framework/platform/process.h"
#include "framework/platform/result.h"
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

bool ParseWholeNumber(const std::string& text, int32_t* number) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *number);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// The exit status of a send: 1, with the reason, when the message did not reach the router's
// queue.
int Sent(const platform::Result& sent) {
  if (sent.ok()) return kDone;
  const std::string queue = Data::Query(Data::master::kDatabank, Data::master::kRouterInput);
  if (queue.empty())
    return NotDone(std::string("no router queue is registered (\"") + Data::master::kRouterInput +
                   "\" in " + Data::master::kDatabank +
                   "), so the message went nowhere; start ZunRouter first");
  return NotDone(platform::Describe(sent));
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

// Prints the messages waiting for "User". An entry that yields no message (a ping, answered by
// ReceiveMessage itself) is taken all the same, and the entries behind it are printed too.
void PrintInbox() {
  for (;;) {
    const std::string registered =
        Data::Query(Data::master::kDatabank, Data::master::InterfaceKey("User"));
    const std::string queue = registered.empty() ? "" : File::ResolveInterfacePath(registered);
    const platform::FileStamp before =
        queue.empty() ? platform::FileStamp{} : platform::GetFileStamp(queue);
    const std::string message = IO::ReceiveMessage("User", 0);
    if (!message.empty()) {
      std::printf("From %s: ", ForUser(IO::LastSource()).c_str());
      PrintText(message);
      continue;
    }
    // Nothing was taken when the queue stands as it stood: it is empty, or not yet registered.
    if (before.length <= 0 || platform::GetFileStamp(queue) == before) break;
  }
  std::fflush(stdout);
}

// Prints the messages to "User", and with `follow` goes on until a termination request.
int Inbox(bool follow) {
  // Two readers of one queue would remove each other's entries: one inbox at a time.
  File::InitInterfaceFileAccess();
  if (!platform::HoldInstanceLock(File::InterfaceTempDir() + "\\User inbox.lock"))
    return NotDone("another zun inbox is reading the messages to \"User\"");
  // The first call registers the queue of "User" when it has none.
  PrintInbox();
  if (!follow) return kDone;
  platform::CatchTerminationRequests();
  while (!platform::TerminationRequested()) {
    const std::string queue =
        Data::Query(Data::master::kDatabank, Data::master::InterfaceKey("User"));
    // Wakes on a change in the queue's folder; the timeout lets a stop request end the loop.
    platform::WaitForFolderChange(FolderOf(File::ResolveInterfacePath(queue)), 250);
    PrintInbox();
  }
  return kDone;
}

}  // namespace

void AddMessageCommands(CLI::App* zun, int* status) {
  auto from = std::make_shared<std::string>();
  auto to = std::make_shared<std::string>();
  CLI::App* send = AddCommand(zun, "send", "TEXT...",
                              "Send a message through the router (its words joined by blanks)",
                              status, [from, to](const Words& text) {
                                std::string source = *from;
                                return Sent(IO::SendMessageChecked(source, *to, Join(text, 0)));
                              });
  send->add_option("--from", *from, "the source computer ID (the local ID when not given)");
  send->add_option("--to", *to, "the computer to send to (this one when not given)");

  CLI::App* receive = AddCommand(
      zun, "receive", "APP [TYPE]",
      "Take the next message of a program and print it with its source", status,
      [](const Words& a) {
        int32_t type = 0;
        if (a.size() == 2 && (!ParseWholeNumber(a[1], &type) || (type != 0 && type != 1)))
          return Misuse("receive: TYPE must be 0 (interface) or 1 (outbox)");
        const std::string message = IO::ReceiveMessage(a[0], type);
        if (message.empty()) return NotDone("receive: no message for " + a[0]);
        PrintText(message);
        PrintLine("Source: " + IO::LastSource());
        return kDone;
      });
  receive->footer("TYPE: 0 the program's interface queue (when not given), 1 its outbox.");

  AddCommand(zun, "reply", "TEXT...", "Answer the message received before, in a script", status,
             [](const Words& text) {
               // Without a message received earlier in this run there is nobody to answer.
               if (IO::LastSource().empty())
                 return Misuse("reply: no message was received earlier in this script");
               return Sent(IO::ReplyChecked(Join(text, 0)));
             });

  AddCommand(
      zun, "shell", "APP COMMAND [PARAMETER]", "Send a control command (1 to 9) to Shell", status,
      [](const Words& a) {
        int32_t command = 0;
        if (!ParseWholeNumber(a[1], &command))
          return Misuse("shell: COMMAND must be a whole number (1 to 9)");
        std::string source;
        return Sent(IO::SendShellCommandChecked(a[0], source, command, a.size() == 3 ? a[2] : ""));
      });

  auto follow = std::make_shared<bool>(false);
  CLI::App* inbox = AddCommand(zun, "inbox", "", "Print the messages to \"User\" with their source",
                               status, [follow](const Words&) { return Inbox(*follow); });
  inbox->add_flag("--follow", *follow, "go on printing messages as they come, until stopped");
}

}  // namespace zun

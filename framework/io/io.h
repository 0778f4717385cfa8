// Module IO: the message console. Messages go into the router's input queue and come from a
// program's own input queue. The operations report no error; SendMessageChecked returns why a
// message did not reach the router's queue, and LastSendWritten tells whether the last send was
// written.
#pragma once
#include <cstdint>
#include <string>

#include "framework/platform/result.h"

namespace IO {

// Writes "DO text" (or "SENDTO [ToComputer] text" for another computer) with the source header as
// one entry into the router's input queue; a blank or "0.0.0.0" SourceComputer becomes the local
// ID, in the caller's variable too. Without a registered router queue nothing is written.
void SendMessage(std::string& SourceComputer, const std::string& ToComputer,
                 const std::string& Text);
// SendMessage that tells whether the entry reached the router's input queue: a failure (kWrite of
// the queue's path, with errno) when the write failed; kWrite with EINVAL and an empty path when
// no router queue is registered.
platform::Result SendMessageChecked(std::string& SourceComputer, const std::string& ToComputer,
                                    const std::string& Text);
// Sends the text from the local ID to the source of the last message received.
void Reply(const std::string& Text);
// Reply that tells whether the entry reached the router's queue, as SendMessageChecked does.
platform::Result ReplyChecked(const std::string& Text);
// Starts "Console_use.log" afresh (keeping one ".x" generation on request) and switches it on.
void StartConsoleLog(bool keepPrevious);
// The next message of the program's queue (AppType 0: "interface", 1: "outbox"), taken out of the
// queue; "" when there is none, the queue is not registered yet (it is then registered), the type
// has no queue, the message could not be removed, or it was a ping "!", answered at once.
std::string ReceiveMessage(const std::string& AppName, int32_t AppType);
// Sends control command 1 to 9 for the program "Shell" as a message on this computer; another
// number sends a message without text, which the router drops.
void SendShellCommand(const std::string& AppName, std::string& SourceComputer, int32_t Command,
                      const std::string& Parameter);
// SendShellCommand that tells whether the entry reached the router's queue, as SendMessageChecked
// does.
platform::Result SendShellCommandChecked(const std::string& AppName, std::string& SourceComputer,
                                         int32_t Command, const std::string& Parameter);
// The computer ID of the source of the last message received.
std::string LastSource();
// Whether the last message this program sent (SendMessage, Reply, SendShellCommand) reached the
// router's input queue: false when no router queue is registered or the write failed.
bool LastSendWritten();

// Removes the top entry of the queue at `path` as File::DeleteTopEntry does and tells whether it
// is gone: a reader that hands a message over only once it is removed never hands it over twice.
bool RemoveTopEntry(const std::string& path);
// RemoveTopEntry that says why the entry is not gone, as File::RemoveTopEntryChecked does.
platform::Result RemoveTopEntryChecked(const std::string& path);

}  // namespace IO

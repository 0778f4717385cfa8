// Module IO: the message console. Messages go into the router's input queue and come from a
// program's own input queue.
#pragma once
#include <cstdint>
#include <string>

namespace IO {

void SendMessage(std::string& SourceComputer, const std::string& ToComputer,
                 const std::string& Text);
void Reply(const std::string& Text);
void StartConsoleLog(bool keepPrevious);
std::string ReceiveMessage(const std::string& AppName, int32_t AppType);
void SendShellCommand(const std::string& AppName, std::string& SourceComputer, int32_t Command,
                      const std::string& Parameter);
// The computer ID of the source of the last message received.
std::string LastSource();
// Whether the last message this program sent (SendMessage, Reply, SendShellCommand) reached the
// router's input queue: false when no router queue is registered or the write failed.
bool LastSendWritten();

// Removes the top entry of the queue at `path` as File::DeleteTopEntry does and tells whether it
// is gone: a reader that hands a message over only once it is removed never hands it over twice.
bool RemoveTopEntry(const std::string& path);

}  // namespace IO

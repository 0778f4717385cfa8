// State of the message console shared by its operations: the source of the last message
// received and the switch of "Console_use.log". Only the IO module includes this file.
#pragma once
#include <string>

namespace IO {

void SetLastSource(const std::string& source);
void SetLastSendWritten(bool written);
void SetConsoleLogOn();
// Writes one record to "Console_use.log" while the console log is on.
void WriteConsoleLog(const std::string& text);

}  // namespace IO

// Internal to module File: the "CFP_use.log" switch, the way log lines show file numbers, and
// names in the program folder.
#pragma once
#include <string>

namespace File::internal {

// True once StartCfpLog has run in this program.
bool CfpLogOn();
void SwitchCfpLogOn();
// Writes one record to "CFP_use.log" when the log is on.
void WriteCfpLog(const std::string& text);
// An open-file number as log lines show it: one leading blank (" 1").
std::string FileNumberText(int number);
// A name in the program folder, without doubling the backslash at a drive root.
std::string InProgramFolder(const std::string& name);

}  // namespace File::internal

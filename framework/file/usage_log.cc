// Usage logs: one record format for "CFP_use.log", "Console_use.log" and "STATUS.log", and the
// rule that starts a log while keeping or dropping the previous one.
#include "framework/file/cfp_log.h"
#include "framework/file/file.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/log_file.h"
#include "framework/platform/paths.h"

namespace File {

namespace {

// The log file that a usage-log name stands for: in the program folder unless it holds ":",
// with ".log" added when it has no extension.
std::string UsageLogPath(const std::string& name) {
  std::string path = name;
  if (path.find(':') == std::string::npos) path = internal::InProgramFolder(path);
  if (path.find('.') == std::string::npos) path += ".log";
  return path;
}

}  // namespace

void WriteUsageLog(const std::string& name, const std::string& text) {
  WriteUsageLogRecords(name, {text});
}

void WriteUsageLogRecords(const std::string& name, const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  std::string records = UsageLogRecords(texts);
  records.resize(records.size() - 2);  // AppendLine ends the last line
  AppendLine(UsageLogPath(name), records);
}

std::string UsageLogRecords(const std::vector<std::string>& texts) {
  return platform::LogRecords(texts);
}

void AppendLine(const std::string& path, const std::string& line) {
  std::string resolved = ResolveInterfacePath(path);
  int number = platform::OpenFile(resolved, platform::OpenMode::kAppend);
  if (number == 0) return;  // The line is lost, as the error policy says.
  platform::WriteText(number, line + "\r\n");
  platform::CloseFile(number);  // Ignore error
}

void StartUsageLog(const std::string& name, bool keepPrevious) {
  platform::StartLogFile(internal::InProgramFolder(name), keepPrevious);
}

void StartCfpLog(bool keepPrevious) {
  StartUsageLog("CFP_use.log", keepPrevious);
  internal::SwitchCfpLogOn();
}

namespace internal {

void WriteCfpLog(const std::string& text) {
  if (CfpLogOn()) WriteUsageLog("CFP_use.log", text);
}

std::string FileNumberText(int number) {
  return " " + std::to_string(number);
}

std::string InProgramFolder(const std::string& name) {
  std::string folder = platform::ProgramFolder();
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

}  // namespace internal
}  // namespace File

#include <cstdio>

#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"
#include "tools/router/router.h"

namespace Router {
namespace {

constexpr int64_t kLogGenerationBytes = 1 << 20;

struct LogState {
  bool to_standard_error = true;
};

LogState& State() {
  static LogState state;
  return state;
}

// The records as a journal or a terminal takes them: UTF-8, lines ended by LF.
void WriteToStandardError(const std::string& records) {
  std::string text = platform::Cp1252ToUtf8(records);
  std::erase(text, '\r');
  std::fwrite(text.data(), 1, text.size(), stderr);  // Ignore error: Router.log has them
  std::fflush(stderr);
}

}  // namespace

void LogToStandardError(bool on) {
  State().to_standard_error = on;
}

void WriteRouterLog(const std::string& text) {
  WriteRouterLogRecords({text});
}

void WriteRouterLogRecords(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  const std::string path = platform::ProgramFolder() + "\\Router.log";
  if (platform::FileLength(path) > kLogGenerationBytes) {
    // Ignore errors: a log that cannot be turned over keeps growing rather than losing records.
    platform::DeleteFile(path + ".x");
    platform::MoveFile(path, path + ".x");
  }
  // The records in one write, through the log's host path, as the router writes them often.
  const std::string records = File::UsageLogRecords(texts);
  platform::AppendingFile log;
  if (platform::OpenAppending(platform::HostPath(path), &log)) {
    platform::AppendBytes(&log, records);  // Ignore error: records are lost
  }
  platform::CloseAppending(&log);  // Ignore error
  if (State().to_standard_error) WriteToStandardError(records);
}

}  // namespace Router

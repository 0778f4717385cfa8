#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "tools/router/router.h"

namespace Router {
namespace {

constexpr int64_t kLogGenerationBytes = 1 << 20;

}  // namespace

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
  platform::AppendingFile log;
  if (platform::OpenAppending(platform::HostPath(path), &log)) {
    platform::AppendBytes(&log, File::UsageLogRecords(texts));  // Ignore error: records are lost
  }
  platform::CloseAppending(&log);  // Ignore error
}

}  // namespace Router

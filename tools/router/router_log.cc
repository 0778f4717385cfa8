#include <cstdio>

#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/log_file.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"
#include "tools/router/router.h"

namespace Router {
namespace {

constexpr int64_t kLogGenerationBytes = 1 << 20;

struct LogState {
  bool to_standard_error = true;
  // The program folder does not change while the router runs: the log's names are made once.
  std::string path;
  std::string host;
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
  LogState& state = State();
  if (state.path.empty()) {
    state.path = platform::ProgramFolder() + "\\Router.log";
    state.host = platform::HostPath(state.path);
  }
  // The records in one write, through the log's host path, as the router writes them often.
  const std::string records = File::UsageLogRecords(texts);
  platform::AppendingFile log;
  bool open = platform::OpenAppending(state.host, &log);
  if (open && log.length_at_open > kLogGenerationBytes) {
    // A log past the size of a generation is turned over before the records go in. Ignore
    // errors: a log that cannot be turned over keeps growing rather than losing records.
    platform::CloseAppending(&log);
    platform::StartLogFile(state.path, true);
    open = platform::OpenAppending(state.host, &log);
  }
  if (open) platform::AppendBytes(&log, records);  // Ignore error: records are lost
  platform::CloseAppending(&log);                  // Ignore error
  if (State().to_standard_error) WriteToStandardError(records);
}

}  // namespace Router

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/log_file.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/terminal.h"
#include "framework/platform/text.h"
#include "tools/router/router.h"

namespace Router {
namespace {

constexpr int64_t kLogGenerationBytes = 1 << 20;

struct LogState {
  bool to_standard_error = true;
  int64_t copies_dropped = 0;  // records that standard error did not take since the last copy
  // The program folder does not change while the router runs: the log's names are made once.
  std::string path;
  std::string host;
  // Router.log, kept open between writes while it is the file at its name.
  platform::AppendingFile file;
};

LogState& State() {
  static LogState state;
  return state;
}

// The records as a journal or a terminal takes them: UTF-8, lines ended by LF. Standard error
// never holds the router up: what a full pipe does not take at once is dropped, counted, and
// said with the next copy. Router.log has every record.
void WriteToStandardError(const std::string& records) {
  LogState& state = State();
  std::string text;
  if (state.copies_dropped > 0) {
    text = std::to_string(state.copies_dropped) +
           " log records were not copied here as standard error was full; Router.log has them\n";
  }
  text += platform::Cp1252ToUtf8(records);
  std::erase(text, '\r');
  const size_t sent = platform::WriteToStandardErrorAtOnce(text);
  if (sent == text.size()) {
    state.copies_dropped = 0;
    return;
  }
  // The records not taken are counted; a note that did not go out keeps its count for the next.
  const size_t note_end = state.copies_dropped > 0 ? text.find('\n') + 1 : 0;
  const int64_t dropped_now = std::count(
      text.begin() + static_cast<std::ptrdiff_t>(std::max(sent, note_end)), text.end(), '\n');
  state.copies_dropped = dropped_now + (sent < note_end ? state.copies_dropped : 0);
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
  platform::AppendingFile& log = state.file;
  // One look at the name tells whether the open log is still the file there: a log moved away
  // (rotated) or removed is left, and the one at the name is opened.
  uint64_t inode = 0;
  int64_t length = -1;
  if (log.fd.IsOpen() &&
      (!platform::HostFileIdentity(state.host, &inode, &length) || inode != log.inode)) {
    platform::CloseAppending(&log);  // Ignore error
  }
  bool open = log.fd.IsOpen();
  if (!open && platform::OpenAppending(state.host, &log).ok()) {
    open = true;
    length = log.length_at_open;
  }
  if (open && length > kLogGenerationBytes) {
    // A log past the size of a generation is turned over before the records go in. Ignore
    // errors: a log that cannot be turned over keeps growing rather than losing records.
    platform::CloseAppending(&log);
    platform::StartLogFile(state.path, true);
    open = platform::OpenAppending(state.host, &log).ok();
  }
  // Ignore error: records are lost
  if (open) static_cast<void>(platform::AppendBytes(&log, records));
  if (State().to_standard_error) WriteToStandardError(records);
}

}  // namespace Router

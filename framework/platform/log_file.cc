/*
 * Formats timestamped log records and clears a log's name before a new run starts, by moving the
 * log to a ".x" backup or by deleting it.
 */
#include "framework/platform/log_file.h"

#include "framework/platform/clock.h"
#include "framework/platform/files.h"

namespace platform {

std::string LogRecords(const std::vector<std::string>& texts) {
  const ClockReading now = ReadClock();
  const std::string stamp = now.date + " " + now.time + LogFraction(now.seconds) + "| ";
  std::string records;
  for (const std::string& text : texts) records += stamp + text + "\r\n";
  return records;
}

void StartLogFile(const std::string& log, bool keep_previous) {
  const std::string previous = log + ".x";
  if (keep_previous) {
    // The old backup goes first so that its name is free for the log moved below.
    if (FileExists(previous)) DeleteFile(previous);  // Ignore error
    if (FileExists(log)) MoveFile(log, previous);    // Ignore error
  } else if (FileExists(log)) {
    DeleteFile(log);  // Ignore error: logging appends to whatever file is there
  }
}

}  // namespace platform

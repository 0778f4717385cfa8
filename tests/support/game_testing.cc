/*
 * Lays down the game's test world and watches its queues. WriteDatabank writes CR LF databanks
 * that PublishGame builds on, and Status and SetStatus locate the STATUS databank before each
 * access. Messaging::SetUp must run before Deliver and Sent, since it registers the program's
 * queue and the router's in "C:\FileLoc". Sent empties the router's queue through TakeEntries, so
 * each entry is seen only once.
 */
#include "tests/support/game_testing.h"

#include <filesystem>

#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/platform/files.h"
#include "framework/status/status.h"
#include "tests/support/test_env.h"

namespace gametest {

void WriteDatabank(const std::string& windows_name, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  const std::string host = testenv::Host(windows_name);
  // Makes the folder first, so that a databank can be written into a folder that does not exist
  // yet.
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  testenv::WriteHostFile(host, bytes);
}

void PublishGame() {
  WriteDatabank("C:\\FileLoc", {"Vorrik databanks at=C:\\Game\\"});
  WriteDatabank("C:\\Game\\People",
                {"Ann=" + std::string(kPlayerDatabank), "I=" + std::string(kPlayerDatabank)});
}

std::string Status(const std::string& key) {
  STATUS::LocateStatusDatabank();
  return Data::Query(STATUS::StatusDatabankPath(), key);
}

void SetStatus(const std::string& key, const std::string& value) {
  STATUS::LocateStatusDatabank();
  Data::Set(STATUS::StatusDatabankPath(), key, value);
}

void Messaging::SetUp(const std::string& local_id) const {
  Data::Set("C:\\FileLoc", app + " interface", queue);
  Data::Set("C:\\FileLoc", "ZUNC PO Input", router_queue);
  SetStatus("Local ID", local_id);
}

void Messaging::Deliver(const std::string& source, const std::string& message) const {
  std::string from = source;
  File::WriteEntry(queue, File::AddSourceHeader(from, message));
}

std::vector<Data::LinePair> Messaging::Sent() const {
  return TakeEntries(router_queue);
}

std::vector<Data::LinePair> TakeEntries(const std::string& queue) {
  std::vector<Data::LinePair> entries;
  while (platform::FileLength(queue) > 0) {
    const std::string entry = File::ReadTopEntry(queue);
    // Stops when the queue still has bytes but no top entry can be read: nothing would be deleted,
    // and the loop would never end.
    if (entry.empty()) break;
    entries.push_back(File::ParseSourceHeader(entry));
    File::DeleteTopEntry(queue);
  }
  return entries;
}

std::vector<std::string> EndOfTurnLines(const std::string& local_id) {
  const std::string source = "SET SOURCE = " + local_id;
  const std::string send = "SENDTO [" + local_id + "] ";
  return {source, send + "Vorrik World: End turn",  source, send + "Vorrik City: End turn",
          source, send + "Vorrik Weapons: End turn"};
}

std::vector<std::string> QueueTextLines(const std::string& queue) {
  std::vector<std::string> lines;
  const std::string bytes = testenv::ReadHostFile(testenv::Host(queue));
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = bytes.substr(start, end - start);
    // Header lines are those that start with "---". For example, "---x\r\nEnd turn\r\n" gives
    // {"End turn"}. Bytes after the last CR LF are dropped.
    if (line.rfind("---", 0) != 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace gametest

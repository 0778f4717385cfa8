// Queue operations on interface files: append an entry, read the top entry, remove the top entry.
//
// The one reader removes the top entry by moving the queue file to a swap file (the move fails
// while a writer holds the file open, and is tried again), and then builds the rest of the queue
// in a staging file that is moved to the queue's path. A move never replaces a file, so when
// writers have started a new queue file meanwhile, that file is taken away as well and its entries
// are put behind the older ones: nothing is lost and the order of entries is kept.
#include <string>
#include <vector>

#include "framework/file/cfp_log.h"
#include "framework/file/file.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"

namespace File {
namespace {

constexpr char kEntryHeader[] = "--- Entry by CFP Default on ";
// Writers hold a queue file open only for the moment of one append.
constexpr int64_t kMoveAwayNanoseconds = 2'000'000'000;
// Rounds of taking away files that writers start while the rest of the queue is put back.
constexpr int kPlaceRounds = 50;

bool IsHeader(const std::string& line) {
  return line.compare(0, 3, "---") == 0;
}

// A whole file, each line ended by CR LF.
std::string ReadWholeFile(const std::string& path, bool* ok) {
  int number = platform::OpenFile(path, platform::OpenMode::kInput);
  *ok = number != 0;
  std::string text, line;
  while (number != 0 && platform::ReadLine(number, &line)) text.append(line).append("\r\n");
  if (number != 0) platform::CloseFile(number);
  return text;
}

// Moves the queue file to a new swap name; "" when it cannot be moved in time.
std::string MoveAway(const std::string& path) {
  int64_t deadline = platform::MonotonicNanoseconds() + kMoveAwayNanoseconds;
  for (;;) {
    std::string swap = MakeSwapName(path);
    if (platform::MoveFile(path, swap)) return swap;
    if (!platform::FileExists(path)) return "";
    if (platform::MonotonicNanoseconds() > deadline) return "";
    platform::SleepMilliseconds(1);
  }
}

// Appends text to a file in one write; false when it did not reach the file.
bool AppendText(const std::string& path, const std::string& text) {
  int number = platform::OpenFile(path, platform::OpenMode::kAppend);
  if (number == 0) return false;
  platform::WriteText(number, text);
  return platform::CloseFile(number);
}

// Makes `content` the beginning of the queue at `path`, ahead of entries that writers appended
// to a new queue file since the queue was moved away. Files taken away on the way are listed in
// `taken`; they may be deleted once this returns true. `number` receives the file number of the
// first staging file. False when nothing could be written.
bool PlaceInFront(const std::string& path, std::string content, int* number,
                  std::vector<std::string>* taken) {
  for (int round = 0; round < kPlaceRounds; ++round) {
    if (content.empty() && platform::FileExists(path)) {
      // Writers have started the queue again and nothing older goes in front of it; the log
      // shows the number an open of the queue would have taken.
      if (round == 0) *number = platform::NextFreeFileNumber();
      return true;
    }
    // A fresh name: appending creates the file, without the truncation that makes the file
    // system flush it at close.
    std::string stage = MakeSwapName(path);
    int stage_number = platform::OpenFile(stage, platform::OpenMode::kAppend);
    if (round == 0) *number = stage_number;
    if (stage_number == 0) return false;
    platform::WriteText(stage_number, content);
    if (!platform::CloseFile(stage_number)) {
      platform::DeleteFile(stage);  // Ignore error
      return false;
    }
    if (platform::MoveFile(stage, path)) return true;
    platform::DeleteFile(stage);  // Ignore error
    if (!platform::FileExists(path)) return false;
    // Writers started a new queue file: its entries are newer than `content`.
    std::string newer = MoveAway(path);
    if (newer.empty()) break;
    taken->push_back(newer);
    bool ok = false;
    content += ReadWholeFile(newer, &ok);
    if (!ok) return false;
  }
  // Writers keep starting new files, or one cannot be taken away: the older entries go behind
  // the newer ones, which keeps every entry.
  return AppendText(path, content);
}

// Puts files that were taken away from the queue back into it, oldest first, and deletes each
// one that is back. A file that cannot be put back stays in the temp directory.
void PutBack(const std::string& path, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (platform::MoveFile(file, path)) continue;
    bool ok = false;
    std::string text = ReadWholeFile(file, &ok);
    if (ok && AppendText(path, text)) {
      platform::DeleteFile(file);  // Ignore error
    } else {
      internal::WriteCfpLog("Could not put back " + file + " into " + path);
    }
  }
}

// Removes the top entry of the queue file at the resolved `path`. With `only_if_empty`, the
// entry is removed only when it holds no text line, as seen in the file once no writer holds it.
// True when an entry was removed.
bool RemoveTopEntry(const std::string& path, bool only_if_empty) {
  if (platform::FileLength(path) <= 0) return false;
  std::string swap = MoveAway(path);
  if (swap.empty()) {
    if (platform::FileExists(path)) {
      internal::WriteCfpLog("Could not move " + path + " to a swap file; top entry kept");
    }
    return false;
  }
  int swap_number = platform::OpenFile(swap, platform::OpenMode::kInput);
  if (swap_number == 0) {
    PutBack(path, {swap});
    return false;
  }
  // The top entry is every line before the second header; the rest is kept as read.
  std::string top, rest;
  int headers = 0;
  bool top_has_text = false;
  std::string line;
  while (platform::ReadLine(swap_number, &line)) {
    if (headers < 2 && IsHeader(line)) ++headers;
    std::string& part = headers < 2 ? top : rest;
    if (headers < 2 && !IsHeader(line)) top_has_text = true;
    part.append(line).append("\r\n");
  }
  bool removing = !top.empty() && !(only_if_empty && top_has_text);
  if (!removing) rest = top + rest;

  int queue_number = 0;
  std::vector<std::string> taken;
  bool placed = PlaceInFront(path, rest, &queue_number, &taken);
  platform::CloseFile(swap_number);
  if (!placed) {
    // The rest of the queue could not be written: the whole queue goes back, top entry included.
    taken.insert(taken.begin(), swap);
    PutBack(path, taken);
    return false;
  }
  platform::DeleteFile(swap);                                        // Ignore error
  for (const std::string& file : taken) platform::DeleteFile(file);  // Ignore error
  if (!removing) return false;
  internal::WriteCfpLog("Deleted top entry from " + path + "," +
                        internal::FileNumberText(swap_number) + ", swap " + swap + "," +
                        internal::FileNumberText(queue_number));
  return true;
}

}  // namespace

void WriteEntry(const std::string& path, const std::string& text) {
  WriteEntryChecked(path, text);  // Ignore error: WriteEntry reports nothing
}

bool WriteEntryChecked(const std::string& path, const std::string& text) {
  if (platform::Trim(text).empty() || platform::Trim(path).empty()) return false;
  std::string resolved = ResolveInterfacePath(path);
  // The header's date, time and fraction come from one clock reading.
  platform::ClockReading written = platform::ReadClock();
  std::string fraction = platform::LogFraction(written.seconds);
  std::string header = kEntryHeader + written.date + " " + written.time + fraction;
  // One open, one write: a reader or a concurrent writer never sees half an entry.
  int number = platform::OpenFile(resolved, platform::OpenMode::kAppend);
  int shown_number = number;
  bool appended = false;
  if (number != 0) {
    platform::WriteText(number, header + "\r\n" + text + "\r\n");
    appended = platform::CloseFile(number);
  } else {
    shown_number = platform::NextFreeFileNumber();
  }
  if (internal::CfpLogOn()) {
    // The record shows the date and time read again, with the fraction of the header line.
    platform::ClockReading logged = platform::ReadClock();
    internal::WriteCfpLog("Wrote down (" + resolved + "," + internal::FileNumberText(shown_number) +
                          "):\r\n " + kEntryHeader + logged.date + " " + logged.time + fraction +
                          "| " + text);
  }
  return appended;
}

std::string ReadTopEntry(const std::string& path) {
  if (platform::Trim(path).empty()) return "";
  std::string resolved = ResolveInterfacePath(path);
  for (;;) {
    if (platform::FileLength(resolved) <= 0) return "";
    int number = platform::OpenFile(resolved, platform::OpenMode::kInput);
    if (number == 0) return "";
    std::string result;
    bool seen_header = false;
    std::string line;
    while (platform::ReadLine(number, &line)) {
      if (IsHeader(line)) {
        if (seen_header) break;
        seen_header = true;
      } else {
        result += line + "\r\n";
      }
    }
    platform::CloseFile(number);
    if (!result.empty()) {
      internal::WriteCfpLog("Read (" + resolved + "," + internal::FileNumberText(number) + "): [" +
                            result + "]");
      return result;
    }
    if (!seen_header) return "";
    // An entry without text lines would stop the queue for good: take it away and read on.
    if (!RemoveTopEntry(resolved, /*only_if_empty=*/true)) return "";
  }
}

void DeleteTopEntry(const std::string& path) {
  RemoveTopEntry(ResolveInterfacePath(path), /*only_if_empty=*/false);
}

}  // namespace File

// Queue operations on interface files: append an entry, read the top entry, remove the top entry.
//
// The one reader removes the top entry while it holds the queue file (writers wait for that
// moment): the rest of the queue is written to a staging file beside the queue, named exactly
// after it, and renamed over the queue's name in one step. A reader killed at any moment leaves
// the queue whole, with the top entry still in it, or the rest in its place; a staging file that
// a killed reader left behind is replaced by the next removal. Writers that waited append to the
// new file, so no entry is lost and the order of entries is kept.
#include <cerrno>
#include <string>

#include "framework/file/cfp_log.h"
#include "framework/file/file.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"

namespace File {
namespace {

constexpr char kEntryHeader[] = "--- Entry by CFP Default on ";
// The staging file of a removal: the queue file's own name between these two.
constexpr char kStagingPrefix[] = "CFP.";
constexpr char kStagingSuffix[] = ".stage.TMP";
// Writers hold a queue file open only for the moment of one append.
constexpr int kHoldMilliseconds = 2000;

// The lines of a queue file's content, each ended by CR LF as the format has it: a line that
// other software ended by LF alone, or not at all, gets its CR LF.
std::string WithLineBreaks(std::string_view content) {
  std::string lines;
  lines.reserve(content.size() + 2);
  size_t at = 0;
  while (at < content.size()) {
    const size_t newline = content.find('\n', at);
    size_t end = newline == std::string_view::npos ? content.size() : newline;
    const size_t next = newline == std::string_view::npos ? content.size() : newline + 1;
    if (end > at && content[end - 1] == '\r') --end;
    lines.append(content.substr(at, end - at)).append("\r\n");
    at = next;
  }
  return lines;
}

// Removes the top entry of the queue file at the resolved `path`. With `only_if_empty`, the
// entry is removed only when it holds no text line, as seen while no writer holds the file (one
// with text stays: kDelete with ENOTEMPTY). A failure names the queue, as RemoveTopEntryChecked
// tells it.
platform::Result RemoveTop(const std::string& path, bool only_if_empty) {
  const std::string host = platform::HostPath(path);
  const int64_t length = host.empty() ? -1 : platform::HostFileLength(host);
  if (length <= 0) {
    const int error = length == 0 ? ENODATA : platform::FolderExists(path) ? EISDIR : ENOENT;
    return platform::Failed(platform::Step::kRead, error, path);
  }
  platform::HeldFile held;
  const platform::Result hold = platform::HoldFile(host, kHoldMilliseconds, &held);
  if (!hold.ok()) {
    if (platform::HostFileLength(host) < 0)
      return platform::Failed(platform::Step::kRead, ENOENT, path);
    internal::WriteCfpLog("Could not hold " + path + " to remove its top entry; entry kept");
    return platform::Restated(hold, platform::Step::kWrite, path);
  }
  std::string content;
  size_t rest_at = 0;
  std::string top;
  platform::Result removable = platform::Succeeded();
  if (!platform::ReadHeldFile(held, &content)) {
    removable = platform::FailedNow(platform::Step::kRead, path);
  } else if (!NextEntry(content, &rest_at, &top)) {
    removable = platform::Failed(platform::Step::kRead, ENODATA, path);
  } else if (only_if_empty && !top.empty()) {
    removable = platform::Failed(platform::Step::kDelete, ENOTEMPTY, path);
  }
  if (!removable.ok()) {
    platform::LetGo(&held);
    return removable;
  }
  // The numbers the log shows: the held queue file and the staging file that replaces it.
  const int held_number = platform::NextFreeFileNumber();
  const std::string staging = StagingFileName(path);
  platform::Result replaced = platform::ReplaceHeldFile(
      &held, platform::SiblingHostPath(host, kStagingPrefix, kStagingSuffix),
      WithLineBreaks(std::string_view(content).substr(rest_at)));
  if (!replaced.ok()) {
    internal::WriteCfpLog("Could not write the rest of " + path + " to " + staging +
                          "; top entry kept");
    return platform::Restated(replaced, platform::Step::kWrite, path);
  }
  internal::WriteCfpLog("Deleted top entry from " + path + "," +
                        internal::FileNumberText(held_number) + ", swap " + staging + "," +
                        internal::FileNumberText(held_number + 1));
  return replaced;
}

}  // namespace

std::string NewEntryHeader() {
  return NewEntryHeader(platform::ReadClock());
}

std::string NewEntryHeader(const platform::ClockReading& now) {
  return kEntryHeader + now.date + " " + now.time + platform::LogFraction(now.seconds);
}

std::string FormatEntry(const std::string& header, const std::string& text) {
  return header + "\r\n" + text + "\r\n";
}

bool NextEntry(std::string_view content, size_t* offset, std::string* text) {
  text->clear();
  size_t at = *offset;
  if (at >= content.size()) return false;
  bool seen_header = false;
  while (at < content.size()) {
    const size_t newline = content.find('\n', at);
    const size_t next = newline == std::string_view::npos ? content.size() : newline + 1;
    size_t end = newline == std::string_view::npos ? content.size() : newline;
    if (end > at && content[end - 1] == '\r') --end;
    const std::string_view line = content.substr(at, end - at);
    if (line.substr(0, 3) == "---") {
      if (seen_header) break;
      seen_header = true;
    } else {
      text->append(line).append("\r\n");
    }
    at = next;
  }
  *offset = at;
  return true;
}

std::string StagingFileName(const std::string& path) {
  const size_t cut = path.find_last_of("\\:");
  if (cut == std::string::npos) return kStagingPrefix + path + kStagingSuffix;
  return path.substr(0, cut + 1) + kStagingPrefix + path.substr(cut + 1) + kStagingSuffix;
}

void WriteEntry(const std::string& path, const std::string& text) {
  (void)WriteEntryChecked(path, text);  // Ignore error: WriteEntry reports nothing
}

platform::Result WriteEntryChecked(const std::string& path, const std::string& text) {
  if (platform::Trim(path).empty()) return platform::Failed(platform::Step::kWrite, EINVAL, path);
  std::string resolved = ResolveInterfacePath(path);
  if (platform::Trim(text).empty())
    return platform::Failed(platform::Step::kWrite, EINVAL, resolved);
  // The header's date, time and fraction come from one clock reading.
  platform::ClockReading written = platform::ReadClock();
  std::string fraction = platform::LogFraction(written.seconds);
  // One open, one write: a reader or a concurrent writer never sees half an entry.
  platform::Result appended = platform::Restated(
      platform::AppendToFile(resolved, FormatEntry(NewEntryHeader(written), text)),
      platform::Step::kWrite, resolved);
  if (internal::CfpLogOn()) {
    // The record shows the date and time read again, with the fraction of the header line.
    platform::ClockReading logged = platform::ReadClock();
    // The number is the one the open took, which is free again now.
    internal::WriteCfpLog("Wrote down (" + resolved + "," +
                          internal::FileNumberText(platform::NextFreeFileNumber()) + "):\r\n " +
                          kEntryHeader + logged.date + " " + logged.time + fraction + "| " + text);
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
      if (line.compare(0, 3, "---") == 0) {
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
    if (!RemoveTop(resolved, /*only_if_empty=*/true).ok()) return "";
  }
}

bool RemoveTopEntry(const std::string& path) {
  return RemoveTopEntryChecked(path).ok();
}

platform::Result RemoveTopEntryChecked(const std::string& path) {
  if (platform::Trim(path).empty()) return platform::Failed(platform::Step::kRead, EINVAL, path);
  return RemoveTop(ResolveInterfacePath(path), /*only_if_empty=*/false);
}

void DeleteTopEntry(const std::string& path) {
  RemoveTopEntry(path);  // Ignore error: a top entry that stays is read again
}

}  // namespace File

// The rewrite of a databank: its kept lines go to a file of their own beside it, which then takes
// the databank's place in one atomic step. Readers see the old content or the new one, and a
// program killed at any moment leaves one of the two.
#include <errno.h>

#include <string>
#include <vector>

#include "framework/data/cache_internal.h"
#include "framework/data/databank_format.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/data/write_internal.h"
#include "framework/platform/files.h"
#include "framework/platform/remembered_names.h"

namespace Data::internal {
namespace {

// The new content's file: hidden, beside the databank (a rename only replaces atomically within
// one folder), named after the databank's file as stored. One writer at a time per databank
// makes the name unique; one left by a killed writer, or planted there, is removed by the next
// rewrite, which makes the file anew.
std::string NewFileFor(const std::string& path) {
  return FolderOf(path) + "." + platform::StoredFileName(path) + ".new";
}

}  // namespace

platform::Result CreateDatabankFile(const std::string& path, const std::string& content,
                                    int* file) {
  int number = 0;
  if (file == nullptr) file = &number;
  *file = 0;
  // A folder under the databank's name is no databank, and never becomes one.
  if (platform::FolderExists(path)) return platform::Failed(platform::Step::kWrite, EISDIR, path);
  const std::string fresh = NewFileFor(path);
  const int opened = platform::OpenNewFile(fresh);
  if (opened == 0) {
    platform::Result failure = WriteFailedNow(path);
    platform::DeleteFile(fresh);  // Ignore error: made by an open that failed after it, if at all
    return failure;
  }
  // The content is on the disk before the file takes its name, and the name after.
  platform::Result written = platform::Succeeded();
  if (!platform::WriteText(opened, content)) written = WriteFailedNow(path);
  if (written.ok()) written = WriteFailed(platform::FlushFileToDisk(opened), path);
  if (!platform::CloseFile(opened) && written.ok()) written = WriteFailedNow(path);
  // A move never replaces: a file made meanwhile by a program outside the store stays.
  if (written.ok() && !platform::MoveFile(fresh, path)) written = WriteFailedNow(path);
  if (written.ok()) {
    platform::FlushFolderToDisk(path);  // Ignore error: the databank is there, durability in doubt
    IndexRewritten(path, content);
    *file = opened;
    return written;
  }
  platform::DeleteFile(fresh);  // Ignore error: the next write overwrites it
  return written;
}

Snapshot TakeSnapshot(const std::string& path) {
  Snapshot snapshot;
  Read read = ReadDatabank(path, &snapshot.bytes);
  snapshot.present = read == Read::kDone;
  snapshot.taken = read != Read::kFailed;
  if (!snapshot.taken) snapshot.failure = ReadFailedNow(path);
  return snapshot;
}

void PutBack(const std::string& databank, const std::string& path, const Snapshot& snapshot) {
  if (!snapshot.taken) return;
  if (!snapshot.present) {
    platform::DeleteFile(path);  // Ignore error: nothing better can be done
    IndexForget(path);
    return;
  }
  int serial = 0;
  int swap_serial = 0;
  RewriteResult rewritten = RewriteDatabank(
      databank, path, [&](const Contents&) { return snapshot.bytes; }, &serial, &swap_serial);
  // Ignore error: nothing better can be done
  if (rewritten.outcome == Rewritten::kAbsent) (void)AppendLines(path, snapshot.bytes, false);
}

std::string KeptLines(std::string_view bytes, const std::function<bool(std::string_view)>& keep,
                      size_t room_after) {
  std::string kept = SpareRoom();
  kept.reserve(bytes.size() + room_after);
  // Kept lines that already end in CR LF are copied in runs, one append for each run.
  size_t run = 0;
  size_t run_end = 0;
  format::LineSpan line;
  for (size_t at = 0; format::NextLine(bytes, at, &line); at = line.next) {
    std::string_view text = bytes.substr(line.begin, line.end - line.begin);
    bool keeps = keep(text);
    bool crlf = line.next == line.end + 2;
    if (keeps && crlf && run_end == line.begin) {
      run_end = line.next;
      continue;
    }
    kept.append(bytes.substr(run, run_end - run));
    run = run_end = line.next;
    if (!keeps) continue;
    if (crlf) {
      run = line.begin;
      run_end = line.next;
    } else {
      kept.append(text).append(format::kLineEnd);
    }
  }
  kept.append(bytes.substr(run, run_end - run));
  return kept;
}

std::string WithoutKey(const Contents& tidy, std::string_view trimmed_key, size_t room_after,
                       size_t* begin, size_t* next) {
  *begin = *next = 0;
  std::string_view bytes = tidy.bytes;
  std::string kept = SpareRoom();
  kept.reserve(bytes.size() + room_after);
  if (KeysOnce(tidy)) {
    // The index's line of the key is its only one.
    KeySpan span = FindKey(tidy, trimmed_key);
    if (!span.found) {
      kept.append(bytes);
      return kept;
    }
    *begin = span.begin;
    *next = span.end + 2;  // past the line's CR LF
    kept.append(bytes.substr(0, *begin)).append(bytes.substr(*next));
    return kept;  // by name: moved, not copied
  }
  size_t from = 0;
  for (;;) {
    // `from` is always a line's start, as the search wants it.
    KeySpan span = FindKey(bytes.substr(from), trimmed_key);
    if (!span.found) break;
    kept.append(bytes.substr(from, span.begin));
    from += span.end + 2;  // past the line's CR LF
  }
  kept.append(bytes.substr(from));
  return kept;
}

RewriteResult RewriteDatabank(const std::string& databank, const std::string& path,
                              const std::function<std::string(const Contents&)>& make, int* serial,
                              int* swap_serial, bool makes_tidy,
                              std::pair<size_t, size_t>* taken_out) {
  auto failed = [](platform::Result failure) {
    return RewriteResult{Rewritten::kFailed, std::move(failure)};
  };
  if (!WaitForSwap(databank, path)) return failed(WriteFailedNow(path));
  if (!State().caching_off && platform::RememberedAsWritten(path)) {
    // A databank at its host path as written is replaced there, without mapping the names.
    Contents old = ReadContents(path, false);
    if (old.read != Read::kDone) {
      *serial = 0;
      *swap_serial = 0;
      if (old.read == Read::kAbsent)
        return RewriteResult{Rewritten::kAbsent, platform::Succeeded()};
      return failed(ReadFailedNow(path));
    }
    if (taken_out != nullptr) *taken_out = {0, 0};
    std::string content = make(old);
    // A databank that cannot be written is not rewritten either.
    platform::Result replaced = platform::ReplaceRememberedFile(path, content);
    if (!replaced.ok()) {
      *serial = 0;
      *swap_serial = 0;
      return failed(WriteFailed(replaced, path));
    }
    // The numbers that the open of the new file and then the read of the old one would take.
    *serial = platform::NextFreeFileNumber();
    *swap_serial = platform::NextFreeFileNumberBeside(*serial);
    if (taken_out != nullptr && taken_out->first != taken_out->second)
      IndexRewrittenWithout(path, std::move(content), taken_out->first, taken_out->second);
    else
      IndexRewritten(path, std::move(content), makes_tidy);
    return RewriteResult{Rewritten::kDone, platform::Succeeded()};
  }
  // A databank that cannot be written is not rewritten either.
  if (platform::FileReadOnly(path))
    return failed(platform::Failed(platform::Step::kWrite, EACCES, path));
  const std::string fresh = NewFileFor(path);
  *serial = platform::OpenNewFile(fresh);
  platform::Result failure =
      *serial == 0 ? WriteFailedNow(path) : platform::Result(platform::Succeeded());
  Contents old = ReadContents(path, false);
  Read read = old.read;
  if (read == Read::kFailed && failure.ok()) failure = ReadFailedNow(path);
  *swap_serial = old.file;
  if (*serial == 0 || read != Read::kDone) {
    if (*serial != 0) platform::CloseFile(*serial);
    platform::DeleteFile(fresh);  // Ignore error: made by an open that failed after it, if at all
    *serial = 0;
    *swap_serial = 0;
    if (read == Read::kAbsent) return RewriteResult{Rewritten::kAbsent, platform::Succeeded()};
    return failed(failure);
  }
  if (taken_out != nullptr) *taken_out = {0, 0};
  std::string content = make(old);
  platform::Result written = WriteFailed(platform::WriteTextNow(*serial, content), path);
  if (!platform::CloseFile(*serial) && written.ok()) written = WriteFailedNow(path);
  // The old content stays where it is until the new one is complete.
  if (written.ok()) written = WriteFailed(platform::ReplaceFile(fresh, path), path);
  if (!written.ok()) {
    platform::DeleteFile(fresh);  // Ignore error: the next rewrite overwrites it
    return failed(written);
  }
  IndexRewritten(path, std::move(content), makes_tidy);
  return RewriteResult{Rewritten::kDone, platform::Succeeded()};
}

}  // namespace Data::internal

namespace Data {

platform::Result EditDatabank(
    const std::string& name,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& edit) {
  const std::string path = internal::ResolvePath(name);
  internal::WriterHold hold(name, path);
  if (!hold.Held()) return hold.Failure();
  auto lines_of = [](std::string_view bytes) {
    std::vector<std::string> lines;
    format::LineSpan line;
    for (size_t at = 0; format::NextLine(bytes, at, &line); at = line.next)
      lines.emplace_back(bytes.substr(line.begin, line.end - line.begin));
    return lines;
  };
  // A databank that would stay as it is is not rewritten: readers lose no time on it.
  std::string bytes;
  const internal::Read read = internal::ReadDatabank(path, &bytes);
  if (read == internal::Read::kAbsent) return platform::Failed(platform::Step::kRead, ENOENT, path);
  if (read == internal::Read::kFailed) return internal::ReadFailedNow(path);
  std::vector<std::string> current = lines_of(bytes);
  if (edit(current) == current) return platform::Succeeded();
  int serial = 0;
  int swap_serial = 0;
  internal::RewriteResult rewritten = internal::RewriteDatabank(
      name, path,
      [&](const internal::Contents& now) {
        std::string content;
        for (const std::string& line : edit(lines_of(now.bytes)))
          content.append(line).append(format::kLineEnd);
        return content;
      },
      &serial, &swap_serial);
  if (rewritten.outcome == internal::Rewritten::kAbsent)
    return platform::Failed(platform::Step::kRead, ENOENT, path);
  return rewritten.failure;
}

}  // namespace Data

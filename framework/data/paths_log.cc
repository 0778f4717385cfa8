// Databank paths, the four line and name helpers, and the activity log "Database_IO.log".
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "framework/data/cache_internal.h"
#include "framework/data/data.h"
#include "framework/data/databank_format.h"
#include "framework/data/master_databank.h"
#include "framework/data/scan_internal.h"
#include "framework/platform/clock.h"
#include "framework/platform/environment.h"
#include "framework/platform/files.h"
#include "framework/platform/log_file.h"
#include "framework/platform/paths.h"
#include "framework/platform/private_folder.h"
#include "framework/platform/text.h"
#include "framework/platform/writer_lock.h"

namespace Data {
namespace internal {

std::string FolderOf(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string FileNameOf(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string_view TrimView(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

namespace {

// The program folder's file of the given name; the log works before InitDatabankAccess.
std::string ProgramFile(const std::string& file) {
  std::string folder = platform::ProgramFolder();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder + file;
}

}  // namespace

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
  // An empty text is found in every text that is not itself empty, and in no empty text.
  if (haystack.empty()) return false;
  if (needle.size() > haystack.size()) return false;
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (EqualNoCase(haystack.substr(i, needle.size()), needle)) return true;
  return false;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

void Log(const std::string& text) {
  if (State().logging_on) WriteDatabankLog(text);
}

bool Present(std::string_view path, const platform::FileStamp& stamp) {
  if (!stamp.present()) return false;
  // Names that begin with "." are hidden files, which the presence test does not see.
  size_t slash = path.find_last_of("\\:");
  size_t first = slash == std::string_view::npos ? 0 : slash + 1;
  return first >= path.size() || path[first] != '.';
}

const std::string& ResolvePath(const std::string& name) {
  ModuleState& s = State();
  if (!s.caching_off && s.memo_set && s.memo_name == name) return s.memo_path;
  if (s.temp_dir.empty() && !s.initializing) InitDatabankAccess();
  std::string path;
  if (!s.run_path.empty() && name.find(':') == std::string::npos) {
    path = s.run_path + "\\" + name;
  } else {
    path = name;
  }
  if (!path.empty() && path[0] == '\\') path = s.temp_dir + path;
  if (s.caching_off) {
    s.scratch_path = std::move(path);
    return s.scratch_path;
  }
  s.memo_name = name;
  s.memo_path = std::move(path);
  s.memo_set = true;
  return s.memo_path;
}

}  // namespace internal

using internal::State;

TemporaryFolder NamedTemporaryFolder() {
  TemporaryFolder named;
  named.folder = Query(master::kDatabank, master::kTemporaryPath);
  named.recorded = !named.folder.empty();
  if (named.folder.empty()) named.folder = platform::GetEnvironment("ZUN");
  if (named.folder.empty()) named.folder = platform::GetEnvironment("TEMP");
  if (named.folder.empty()) named.folder = platform::GetEnvironment("TMP");
  if (named.folder.empty()) named.folder = platform::ProgramFolder();
  return named;
}

void InitDatabankAccess() {
  internal::ModuleState& s = State();
  s.initializing = true;
  const TemporaryFolder named = NamedTemporaryFolder();
  const std::string& temp = named.folder;
  const bool master_has_none = !named.recorded;
  // A folder that others can write is not used as it is: they could plant files there.
  platform::TempFolderChoice choice = platform::ChoosePrivateTempFolder(temp);
  s.temp_dir = choice.folder;
  // The first program on a machine fixes the temp dir for every later run. The folder chosen is
  // recorded, so every run makes the same private choice from it.
  if (master_has_none) Set(master::kDatabank, master::kTemporaryPath, temp);
  s.run_path = platform::ProgramFolder();
  if (!choice.note.empty()) internal::Log(choice.note);
  // The writer locks move out of a ZUN root that others can write, for the same reason.
  const std::string control = platform::ControlFolderNote();
  if (!control.empty()) internal::Log(control);
  internal::Log("Innitialized databank access with tempdir [" + s.temp_dir + "], runpath [" +
                s.run_path + "]");
  internal::Log("   ");
  s.initializing = false;
}

std::string ResolveDatabankPath(const std::string& name) {
  return internal::ResolvePath(name);
}

std::string TempDir() {
  return State().temp_dir;
}
std::string RunPath() {
  return State().run_path;
}

void WriteDatabankLog(const std::string& text) {
  const std::string line = platform::LogRecords({text});
  int file =
      platform::OpenFile(internal::ProgramFile(format::kLogFile), platform::OpenMode::kAppend);
  if (file == 0) return;  // The line is lost; the operation that logged goes on.
  platform::WriteText(file, line);
  platform::CloseFile(file);
}

void StartDatabankLog(bool keepPrevious) {
  platform::StartLogFile(internal::ProgramFile(format::kLogFile), keepPrevious);
  State().logging_on = true;
}

std::string KeyOfLine(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return "";
  return std::string(internal::TrimView(std::string_view(line).substr(0, eq)));
}

std::string ValueOfLine(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return std::string(internal::TrimView(line));
  return std::string(internal::TrimView(std::string_view(line).substr(eq + 1)));
}

int32_t NumberAfterLetters(const std::string& text) {
  // Every byte from "A" (65) upwards counts as a letter, the small letters and "[\]^_`{|}~" too.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) >= 65) ++i;
  if (i == text.size()) return 0;
  double number = platform::RoundHalfEven(platform::LeadingNumber(text.substr(i)));
  if (!(number >= std::numeric_limits<int32_t>::min() &&
        number <= std::numeric_limits<int32_t>::max()))
    return 0;
  return static_cast<int32_t>(number);
}

std::string NextFreeNumberedName(const std::string& folder) {
  std::string base = folder;
  if (base.empty() || base.back() != '\\') base += '\\';
  for (int64_t n = 1;; ++n) {
    std::string candidate = base + std::to_string(n);
    if (!platform::FileExists(candidate)) return candidate;
  }
}

}  // namespace Data

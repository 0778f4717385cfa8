// Windows names to host paths and back. The fast path (the name exists as written) costs one
// sys::Stat(); only a missing component leads to a scan of its folder for a name differing in case.
#include "framework/platform/paths.h"

#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/platform/path_internal.h"
#include "framework/platform/syscalls.h"
#include "framework/platform/text.h"

namespace platform {
namespace {

struct PathState {
  std::mutex mutex;
  bool program_set = false;  // SetProgramForTesting was called
  std::string program_folder;
  std::string program_file;
  std::string exe_path;  // /proc/self/exe, read once
  // The root and what it was computed from: ZUN_ROOT, else XDG_DATA_HOME and HOME.
  std::string root;  // host folder holding the drive folders; "" when there is none
  bool root_valid = false;
  std::string from_zun_root, from_xdg, from_home;
  std::string drive_folder[26];  // root + "/" + letter, for the root above
  bool drive_made[26] = {};      // the drive folder is known to exist
  // Names found by a case-insensitive scan: path as written -> path that exists.
  std::unordered_map<std::string, std::string> found;
};

PathState& State() {
  static PathState state;
  return state;
}

constexpr size_t kFoundCacheLimit = 256;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The user's home folder: $HOME, else the password database.
std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/')
    return result->pw_dir;
  return "";
}

std::string ComputeRoot(const char* zun_root) {
  if (zun_root != nullptr && zun_root[0] != '\0') {
    std::string value = zun_root;
    if (value[0] == '/') return internal::NormalizeHostPath(value);
    std::string cwd = internal::CurrentHostFolder();
    if (cwd.empty()) return "";
    return internal::NormalizeHostPath(cwd + "/" + value);
  }
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/')
    return internal::NormalizeHostPath(std::string(xdg) + "/zun");
  std::string home = HomeFolder();
  if (home.empty()) return "";
  return internal::NormalizeHostPath(home + "/.local/share/zun");
}

bool SameText(const std::string& kept, const char* value) {
  return value == nullptr ? kept.empty() : kept == value;
}

// Root for the current environment; the state mutex must be held. Recomputed only when one of
// the variables it comes from changed, as tests change them.
const std::string& RootLocked(PathState& s) {
  const char* zun_root = getenv("ZUN_ROOT");
  if (s.root_valid && zun_root != nullptr && zun_root[0] != '\0' && s.from_zun_root == zun_root)
    return s.root;
  const char* xdg = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  if (s.root_valid && SameText(s.from_zun_root, zun_root) && SameText(s.from_xdg, xdg) &&
      SameText(s.from_home, home))
    return s.root;
  s.root = ComputeRoot(zun_root);
  s.from_zun_root = zun_root != nullptr ? zun_root : "";
  s.from_xdg = xdg != nullptr ? xdg : "";
  s.from_home = home != nullptr ? home : "";
  // A relative ZUN_ROOT depends on the current folder as well: compute it again each time.
  s.root_valid = zun_root == nullptr || zun_root[0] == '\0' || zun_root[0] == '/';
  for (int letter = 0; letter < 26; ++letter) {
    s.drive_folder[letter] = s.root.empty()  ? std::string()
                             : s.root == "/" ? std::string("/") + static_cast<char>('a' + letter)
                                             : s.root + "/" + static_cast<char>('a' + letter);
    s.drive_made[letter] = false;
  }
  return s.root;
}

const std::string kNoFolder;

// Host folder of a drive letter ('a'..'z'); "" for Z: (the host root). *ok is false when there is
// no root. The drive folder is created on first use.
const std::string& DriveFolderLocked(PathState& s, char drive, bool* ok) {
  *ok = true;
  if (drive == 'z') return kNoFolder;
  if (RootLocked(s).empty()) {
    *ok = false;
    return kNoFolder;
  }
  int letter = drive - 'a';
  // Ignore error: a drive folder that cannot be made leaves a path whose opens fail.
  if (!s.drive_made[letter]) s.drive_made[letter] = internal::MakeFolders(s.drive_folder[letter]);
  return s.drive_folder[letter];
}

// The drive and components of a Windows name, "." and ".." folded. false when the name cannot
// be mapped.
bool SplitWindowsName(std::string_view name, char* drive, std::vector<std::string_view>* parts,
                      std::string* storage) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  std::string_view rest;
  bool from_root = false;
  if (name.size() >= 2 && name[1] == ':') {
    char letter = LowerAscii(name[0]);
    if (letter < 'a' || letter > 'z') return false;
    *drive = letter;
    rest = name.substr(2);
    from_root = !rest.empty() && IsSeparator(rest[0]);
    if (!from_root) {
      // "C:name" is relative to the current folder when that lies on C:, else to C:'s top.
      std::string current = CurrentFolder();
      if (current.size() >= 2 && LowerAscii(current[0]) == letter) {
        *storage = current + "\\" + std::string(rest);
        return SplitWindowsName(*storage, drive, parts, storage);
      }
      from_root = true;
    }
  } else {
    std::string current = CurrentFolder();
    if (current.size() < 2 || current[1] != ':') return false;
    if (IsSeparator(name[0])) {
      *drive = LowerAscii(current[0]);
      rest = name;
    } else {
      *storage = current + "\\" + std::string(name);
      return SplitWindowsName(*storage, drive, parts, storage);
    }
  }
  // A ":" past the drive names a stream or a device on Windows; nothing here can hold it.
  if (rest.find(':') != std::string_view::npos) return false;
  parts->clear();
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      if (!parts->empty()) parts->pop_back();  // ".." at a drive's top stays there
    } else if (!part.empty() && part != ".") {
      // Windows drops blanks and dots at the end of a name: "Bank " and "Bank." are "Bank".
      size_t kept = part.find_last_not_of(". ");
      if (kept != std::string_view::npos) parts->push_back(part.substr(0, kept + 1));
    }
    start = end + 1;
  }
  return true;
}

// Entry of a folder whose name equals the given Windows (Windows-1252) component without regard
// to case; "" when none. Host names that are no Windows-1252 text in UTF-8 never match.
std::string FindNoCase(const std::string& folder, std::string_view windows_part) {
  DIR* dir = sys::Opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return "";
  const bool ascii = !HasHighByte(windows_part);
  const std::string upper = ascii ? std::string() : UpperCase(windows_part);
  // Of several names differing only in case, always the same one: the first in byte order.
  std::string match;
  std::string converted;
  while (struct dirent* entry = readdir(dir)) {
    bool equal = false;
    if (!HasHighByte(entry->d_name)) {
      equal = ascii && EqualNoCase(entry->d_name, windows_part);
    } else if (!ascii && Utf8ToCp1252Exact(entry->d_name, &converted)) {
      equal = UpperCase(converted) == upper;
    }
    if (equal && (match.empty() || match > entry->d_name)) match = entry->d_name;
  }
  closedir(dir);
  return match;
}

std::string SlashesToBackslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// Windows name of a normalized absolute host path, given the drive root folder.
std::string WindowsNameUnder(const std::string& path, const std::string& root) {
  if (root.empty()) return "";
  std::string prefix = root == "/" ? "/" : root + "/";
  if (path.size() < prefix.size() + 1 || path.compare(0, prefix.size(), prefix) != 0) return "";
  char letter = path[prefix.size()];
  if (letter < 'a' || letter > 'y') return "";  // z would be the host root, not a drive folder
  if (path.size() > prefix.size() + 1 && path[prefix.size() + 1] != '/') return "";
  std::string name = "?:\\";
  name[0] = static_cast<char>(letter - 'a' + 'A');
  if (path.size() > prefix.size() + 2) name += SlashesToBackslashes(path.substr(prefix.size() + 2));
  return name;
}

}  // namespace

namespace internal {

bool MakeFolders(const std::string& path) {
  struct stat st;
  if (sys::Stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  if (sys::Mkdir(path.c_str(), 0700) == 0) return true;
  // Made meanwhile by another program (EEXIST) counts only when it is a folder.
  return sys::Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentHostFolder() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "";
  return buffer;
}

std::string NormalizeHostPath(std::string_view path) {
  std::vector<std::string_view> parts;
  parts.reserve(8);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return "/";
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out;
}

namespace {

// A Windows name taken apart for the mapping: its drive folder, its components as host names and
// as the system wrote them, and the host path with every component as written.
struct NameParts {
  char drive = 0;
  std::string base;
  std::vector<std::string_view> parts;
  std::string storage;
  std::vector<std::string_view> written_parts;
  std::vector<std::string> utf8_parts;
  const std::vector<std::string_view>* windows_parts = &parts;
  std::string written;
};

// Fills `out` (which must stay where it is: its views point into it) from a name that
// SplitWindowsName took apart into it; false when the name cannot be mapped. The drive folder is
// made on first use.
bool MapPartsLocked(PathState& s, std::string_view windows_name, NameParts* out) {
  bool ok = false;
  out->base = DriveFolderLocked(s, out->drive, &ok);
  if (!ok) return false;
  // Host names are UTF-8: a component with letters beyond ASCII is converted from Windows-1252;
  // `windows_parts` keeps the components as the system wrote them, for the search by case. An
  // ASCII name (the usual one) needs neither copy.
  if (HasHighByte(windows_name) || HasHighByte(out->storage)) {
    out->written_parts = out->parts;
    out->windows_parts = &out->written_parts;
    out->utf8_parts.reserve(out->parts.size());
    for (std::string_view part : out->parts) out->utf8_parts.push_back(Cp1252ToUtf8(part));
    for (size_t i = 0; i < out->parts.size(); ++i) out->parts[i] = out->utf8_parts[i];
  }
  if (out->parts.empty()) {
    out->written = out->base.empty() ? "/" : out->base;
    return true;
  }
  out->written.reserve(out->base.size() + windows_name.size() + 8);
  out->written = out->base;
  for (std::string_view part : out->parts) {
    out->written += '/';
    out->written += part;
  }
  return true;
}

}  // namespace

std::string HostPathWithStat(std::string_view windows_name, struct stat* st, bool* have_stat) {
  *have_stat = false;
  NameParts name;
  if (!SplitWindowsName(windows_name, &name.drive, &name.parts, &name.storage)) return "";
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!MapPartsLocked(s, windows_name, &name)) return "";
  if (name.parts.empty()) return name.written;
  const std::string& base = name.base;
  const char drive = name.drive;
  const std::vector<std::string_view>& parts = name.parts;
  const std::vector<std::string_view>* windows_parts = name.windows_parts;
  const std::string& written = name.written;
  bool ok = false;
  if (sys::Stat(written.c_str(), st) == 0) {
    *have_stat = true;
    return written;
  }
  auto cached = s.found.find(written);
  if (cached != s.found.end()) {
    if (sys::Stat(cached->second.c_str(), st) == 0) {
      *have_stat = true;
      return cached->second;
    }
    s.found.erase(cached);
  }
  struct stat link;
  if (sys::Lstat(written.c_str(), &link) == 0) return written;  // a link that leads nowhere
  if (!base.empty() && sys::Stat(base.c_str(), &link) != 0) {
    // The drive folder was removed while we ran: make it again.
    s.drive_made[drive - 'a'] = false;
    DriveFolderLocked(s, drive, &ok);
  }

  // Walk the components: each one as written when it exists, else an entry that differs only in
  // case, else as written (and so are all after it, as nothing can exist below a missing folder).
  std::string path = base;
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string next = path + "/" + std::string(parts[i]);
    if (!missing && sys::Lstat(next.c_str(), &link) != 0) {
      std::string match = FindNoCase(path, (*windows_parts)[i]);
      if (match.empty()) {
        missing = true;
      } else {
        next = path + "/" + match;
      }
    }
    path = std::move(next);
  }
  if (!missing && path != written) {
    if (s.found.size() >= kFoundCacheLimit) s.found.clear();
    s.found[written] = path;
  }
  return path;
}

}  // namespace internal

std::string ZunRoot() {
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return RootLocked(s);
}

std::string HostPathAsWritten(std::string_view windows_name) {
  internal::NameParts name;
  if (!SplitWindowsName(windows_name, &name.drive, &name.parts, &name.storage)) return "";
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!internal::MapPartsLocked(s, windows_name, &name)) return "";
  return name.written;
}

std::string HostPath(std::string_view windows_name) {
  struct stat st;
  bool have_stat = false;
  return internal::HostPathWithStat(windows_name, &st, &have_stat);
}

std::string WindowsName(std::string_view host_path) {
  if (host_path.empty() || host_path.find('\0') != std::string_view::npos) return "";
  std::string absolute;
  if (host_path[0] == '/') {
    absolute = internal::NormalizeHostPath(host_path);
  } else {
    std::string cwd = internal::CurrentHostFolder();
    if (cwd.empty()) return "";
    absolute = internal::NormalizeHostPath(cwd + "/" + std::string(host_path));
  }
  std::string root = ZunRoot();
  std::string name = WindowsNameUnder(absolute, root);
  if (name.empty() && !root.empty()) {
    // The root may be reached through a symbolic link, while getcwd() and /proc report the
    // real path.
    char real[PATH_MAX];
    if (realpath(root.c_str(), real) != nullptr && root != real)
      name = WindowsNameUnder(absolute, real);
  }
  if (name.empty()) name = "Z:\\" + SlashesToBackslashes(std::string_view(absolute).substr(1));
  if (!HasHighByte(name)) return name;
  // Host names are UTF-8, Windows names Windows-1252. A path that the code page cannot write has
  // no Windows name, rather than one that might name another file.
  std::string converted;
  return Utf8ToCp1252Exact(name, &converted) ? converted : "";
}

namespace {

// The executable's host path; "" when /proc cannot tell.
std::string ExePath() {
  PathState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.exe_path.empty()) return s.exe_path;
  }
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "";
  std::string path(buffer, static_cast<size_t>(length));
  std::lock_guard<std::mutex> lock(s.mutex);
  s.exe_path = path;
  return path;
}

// Where the running program lies: the Windows folder and file name a test placed it in
// (`placed`), else the host folder and file name of its executable; empty when /proc cannot tell.
struct ProgramPlace {
  bool placed = false;
  std::string folder;
  std::string file;
};

ProgramPlace Program() {
  {
    PathState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.program_set) return {true, s.program_folder, s.program_file};
  }
  std::string exe = ExePath();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  return {false, slash == 0 ? "/" : exe.substr(0, slash), exe.substr(slash + 1)};
}

}  // namespace

std::string ProgramFolder() {
  ProgramPlace program = Program();
  if (program.placed || program.folder.empty()) return program.folder;
  std::string name = WindowsName(program.folder);
  // A drive root keeps its backslash ("C:\"); every other folder has none at the end.
  if (name.size() > 3 && name.back() == '\\') name.pop_back();
  return name;
}

std::string ProgramFileName() {
  ProgramPlace program = Program();
  if (program.placed || !HasHighByte(program.file)) return program.file;
  std::string converted;
  return Utf8ToCp1252Exact(program.file, &converted) ? converted : "";
}

std::string CurrentFolder() {
  std::string cwd = internal::CurrentHostFolder();
  if (cwd.empty()) return "";
  return WindowsName(cwd);
}

void SetProgramForTesting(std::string_view windows_folder, std::string_view file_name) {
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.program_set = true;
  s.program_folder = windows_folder;
  s.program_file = file_name;
}

}  // namespace platform

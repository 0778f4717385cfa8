// Paths of interface files: the temp directory that holds queue swap files, name resolution with
// its one-entry memo, and swap names.
#include <cstdio>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/cfp_log.h"
#include "framework/file/file.h"
#include "framework/platform/clock.h"
#include "framework/platform/environment.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/private_folder.h"
#include "framework/platform/text.h"

namespace File {
namespace {

struct FileState {
  std::string interface_temp_dir;
  bool interface_init_busy = false;
  std::string memo_input;
  std::string memo_result;
  bool memo_set = false;
  bool cfp_log_on = false;
};

FileState& State() {
  static FileState state;
  return state;
}

std::string Hex(long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lX", value);
  return text;
}

// The name of a file without its folder.
std::string OwnName(const std::string& path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

void InitInterfaceFileAccess() {
  FileState& state = State();
  state.interface_init_busy = true;
  const Data::TemporaryFolder named = Data::NamedTemporaryFolder();
  const std::string& dir = named.folder;
  const bool databank_had_none = !named.recorded;
  // A folder that others can write is not used as it is: they could plant queue or swap files.
  platform::TempFolderChoice choice = platform::ChoosePrivateTempFolder(dir);
  state.interface_temp_dir = choice.folder;
  // The first program without a "Temporary path" fixes it for every later program.
  if (databank_had_none) Data::Set(Data::master::kDatabank, Data::master::kTemporaryPath, dir);
  if (!choice.note.empty()) internal::WriteCfpLog(choice.note);
  internal::WriteCfpLog("Innitialized interface file access with tempdir [" +
                        state.interface_temp_dir + "]");
  internal::WriteCfpLog("   ");
  state.interface_init_busy = false;
}

std::string ResolveInterfacePath(const std::string& path) {
  FileState& state = State();
  if (state.memo_set && path == state.memo_input) return state.memo_result;
  state.memo_input = path;
  state.memo_set = true;
  // The set-up logs through this function; the busy flag keeps it from starting again.
  if (state.interface_temp_dir.empty() && !state.interface_init_busy) {
    InitInterfaceFileAccess();
  }
  std::string result = path.find(':') == std::string::npos ? internal::InProgramFolder(path) : path;
  // The set-up above may have resolved other names; the memo must belong to this one.
  state.memo_input = path;
  state.memo_result = result;
  return result;
}

std::string InterfaceTempDir() {
  return State().interface_temp_dir;
}

std::string MakeSwapName(const std::string& path) {
  FileState& state = State();
  if (state.interface_temp_dir.empty() && !state.interface_init_busy) {
    InitInterfaceFileAccess();
  }
  std::string prefix = state.interface_temp_dir + "\\CFP." + OwnName(path) + ".";
  for (long n = 1;; ++n) {
    long random = static_cast<long>(platform::RoundHalfEven(platform::RandomNumber() * 4095));
    std::string name = prefix + Hex(n) + "." + Hex(random) + ".TMP";
    if (!platform::FileExists(name)) return name;
  }
}

std::string TrimLineBreaks(const std::string& text) {
  std::string rest = text;
  if (rest.starts_with("\r\n")) rest.erase(0, 2);
  if (rest.ends_with("\r\n")) rest.erase(rest.size() - 2);
  return platform::Trim(rest);
}

namespace internal {

bool CfpLogOn() {
  return State().cfp_log_on;
}
void SwitchCfpLogOn() {
  State().cfp_log_on = true;
}

}  // namespace internal
}  // namespace File

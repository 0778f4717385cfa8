// The temp folder of the framework, kept private to the user: a folder that others can write (a
// shared /tmp) would let them plant or jam the files the programs keep there.
#pragma once
#include <string>
#include <string_view>

namespace platform {

struct TempFolderChoice {
  std::string folder;  // Windows name of the folder to use
  std::string note;    // why it is not the folder asked for; "" when it is that folder
};

// The folder to keep temporary files in, given the one chosen from the settings (a Windows
// name). That folder itself when it is missing, is not a folder, or belongs to this user and
// nobody else can write to it. Otherwise the folder "zun-" + user id inside it, made for this
// user alone (0700) when missing; when that name is taken by something that is not this user's
// own private folder, the program's folder (by the same rule), and at worst the program's folder
// as it is.
TempFolderChoice ChoosePrivateTempFolder(std::string_view chosen);

struct ControlFolderChoice {
  std::string host_folder;  // host path of the folder to use; "" when none can be had
  std::string note;         // why it is not the folder asked for; "" when it is that folder
};

// The host folder to keep the framework's control files in (the writer lock, the write
// generations), given the host folder meant for them: that folder when it is missing or belongs
// to this user and nobody else can write to it; else the folder "zun-" + user id inside it, made
// for this user alone, and "" when that name is taken by something that is not such a folder.
ControlFolderChoice ChoosePrivateControlFolder(const std::string& host_folder);

}  // namespace platform

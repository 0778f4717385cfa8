// Windows names <-> host paths. Every path inside the system is a Windows name ("C:\FileLoc");
// only this module turns one into a host path. Drive X: is $ZUN_ROOT/x, Z: is the host's "/".
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The host folder that holds the drive folders: $ZUN_ROOT, else $XDG_DATA_HOME/zun, else
// ~/.local/share/zun. A relative ZUN_ROOT is taken from the current folder.
std::string ZunRoot();

// Host path of a Windows name. Components are found without regard to letter case (the case
// written is kept for names that do not exist), "." and ".." are folded and never leave the
// drive. A name with a single leading "\" lies on the drive of the current folder; a name
// without drive and leading "\" is relative to the current folder. The drive folder is created
// (mode 0700) on first use. Returns "" when the name cannot be mapped (empty, a NUL byte,
// a drive that is not a letter). Windows names are Windows-1252 text, host names UTF-8: "\xf6"
// (o with diaeresis) in a name is the host's "\xc3\xb6".
std::string HostPath(std::string_view windows_name);

// The host path of a Windows name with every component as written: what HostPath gives when the
// name exists as written, made without a system call. "" when the name cannot be mapped.
std::string HostPathAsWritten(std::string_view windows_name);

// Windows name of a host path: inside a drive folder it takes that drive's letter, elsewhere Z:.
// A relative host path is taken from the current folder. "" when the path is no UTF-8 text that
// Windows-1252 can hold.
std::string WindowsName(std::string_view host_path);

// The folder of the running program's executable in Windows form, with no trailing backslash
// except at a drive root ("C:\Vorrik").
std::string ProgramFolder();

// The running program's executable file name without folder ("VorrikMain").
std::string ProgramFileName();

// The current working folder in Windows form.
std::string CurrentFolder();

// Tests place their program in a folder of their own ZUN_ROOT, so logs stay hermetic.
void SetProgramForTesting(std::string_view windows_folder, std::string_view file_name);

}  // namespace platform

#include "framework/platform/private_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/platform/descriptor.h"
#include "framework/platform/paths.h"
#include "framework/platform/syscalls.h"

namespace platform {
namespace {

// True when the folder can serve as it is: it belongs to this user and nobody else can write to
// it. A missing folder, or a name that is no folder, is taken as it is too: nothing can be kept
// there, so nothing can be planted either.
bool UsableAsItIs(const std::string& host) {
  struct stat st;
  if (host.empty() || sys::Stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folder for this user alone, or checks that the one there is this user's own (not a
// link) and private; true when it can be used.
bool MakeOwnFolder(const std::string& host) {
  if (host.empty()) return false;
  if (sys::Mkdir(host.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const Descriptor folder(sys::Open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.IsOpen()) return false;
  struct stat st;
  bool own = sys::Fstat(folder.get(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  // The umask may have left group or other bits on a folder made just now.
  if (own && (st.st_mode & 077) != 0) own = sys::Fchmod(folder.get(), 0700) == 0;
  return own;
}

std::string OwnFolderName() {
  return "zun-" + std::to_string(geteuid());
}

std::string OwnFolderInside(std::string_view folder) {
  std::string inside(folder);
  if (inside.empty() || inside.back() != '\\') inside += '\\';
  return inside + OwnFolderName();
}

}  // namespace

TempFolderChoice ChoosePrivateTempFolder(std::string_view chosen) {
  TempFolderChoice choice;
  const std::string candidates[] = {std::string(chosen), ProgramFolder()};
  for (const std::string& candidate : candidates) {
    if (UsableAsItIs(HostPath(candidate))) {
      choice.folder = candidate;
      return choice;
    }
    std::string own = OwnFolderInside(candidate);
    if (MakeOwnFolder(HostPath(own))) {
      choice.folder = own;
      choice.note +=
          "Temp folder [" + candidate + "] can be written by others; using [" + own + "] instead";
      return choice;
    }
    choice.note += "Temp folder [" + candidate + "] can be written by others and [" + own +
                   "] is not this user's own; ";
  }
  // Nothing private could be had: the program's folder is the last resort of the temp folder.
  choice.folder = ProgramFolder();
  choice.note += "using [" + choice.folder + "] as it is";
  return choice;
}

ControlFolderChoice ChoosePrivateControlFolder(const std::string& host_folder) {
  ControlFolderChoice choice;
  if (UsableAsItIs(host_folder)) {
    choice.host_folder = host_folder;
    return choice;
  }
  const std::string own = host_folder + (host_folder.ends_with('/') ? "" : "/") + OwnFolderName();
  if (MakeOwnFolder(own)) {
    choice.host_folder = own;
    choice.note = "Control folder [" + host_folder + "] can be written by others; using [" + own +
                  "] instead";
  } else {
    choice.note = "Control folder [" + host_folder + "] can be written by others and [" + own +
                  "] is not this user's own; no writer locks can be taken";
  }
  return choice;
}

}  // namespace platform

// A program that the process tests start: it reports what it was started with (show state,
// working folder, open descriptors, its own folder and name) into "child-report.txt" in its
// working folder, written under another name first so that a reader never sees half of it.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "framework/platform/paths.h"

int main() {
  const char* state = getenv("ZUN_SHOW_STATE");
  char cwd[4096] = {};
  if (getcwd(cwd, sizeof cwd - 1) == nullptr) return 1;
  int descriptors = 0;  // beyond stdin, stdout and stderr; the listing's own is not counted
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (struct dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.' && atoi(entry->d_name) > 2 && atoi(entry->d_name) != dirfd(dir))
        ++descriptors;
    closedir(dir);
  }
  std::string report = std::string("state=") + (state ? state : "(unset)") + "\n" + "cwd=" + cwd +
                       "\n" + "descriptors=" + std::to_string(descriptors) + "\n" +
                       "program=" + platform::ProgramFolder() + "|" + platform::ProgramFileName() +
                       "\n" + "parent=" + std::to_string(getppid()) + "\n";
  FILE* out = fopen("child-report.tmp", "wb");
  if (out == nullptr) return 1;
  fwrite(report.data(), 1, report.size(), out);
  if (fclose(out) != 0) return 1;
  return rename("child-report.tmp", "child-report.txt") == 0 ? 0 : 1;
}

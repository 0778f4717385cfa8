/*
 * Sets up and tears down a test's private root. Each step before chdir ignores its errors, so a
 * root that was not fully made shows up as a failed chdir, which removes the root and returns "".
 */
#include "tests/support/temp_root.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "framework/platform/paths.h"

namespace testenv {

std::string MakeTempRoot(const std::string& prefix, const std::string& program_folder,
                         const std::string& program_name) {
  std::string root_template = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so the template becomes the root's path.
  if (mkdtemp(root_template.data()) == nullptr) return "";
  const std::string root = root_template;
  const std::string program = root + "/c/" + program_folder;
  std::error_code error;
  std::filesystem::create_directories(program, error);
  std::filesystem::create_directories(root + "/c/Temp", error);
  // Private whatever the umask, as a user's own temp folder is: one that others can write is
  // replaced by a folder inside it.
  std::filesystem::permissions(root + "/c/Temp", std::filesystem::perms::owner_all, error);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all, error);
  // The last argument 1 overwrites any ZUN_ROOT or TEMP that is already set.
  setenv("ZUN_ROOT", root.c_str(), 1);
  setenv("TEMP", (root + "/c/Temp").c_str(), 1);
  unsetenv("ZUN");
  unsetenv("TMP");
  platform::SetProgramForTesting("C:\\" + program_folder, program_name);
  if (chdir(program.c_str()) != 0) {
    RemoveTempRoot(root);
    return "";
  }
  return root;
}

void RemoveTempRoot(const std::string& root) {
  // An empty root, as a failed MakeTempRoot returns, is passed over.
  if (root.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace testenv

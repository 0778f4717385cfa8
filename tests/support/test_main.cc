// Each test binary runs one test per process (gtest_discover_tests), so this main gives each test
// a fresh ZUN_ROOT, a program folder "C:\Program" and TEMP "C:\Temp", and removes it afterwards.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/platform/paths.h"

int main(int argc, char** argv) {
  char root_template[] = "/tmp/zun-test-XXXXXX";
  const char* root = mkdtemp(root_template);
  if (root == nullptr) return 1;
  std::filesystem::create_directories(std::string(root) + "/c/Program");
  std::filesystem::create_directories(std::string(root) + "/c/Temp");
  setenv("ZUN_ROOT", root, 1);
  setenv("TEMP", (std::string(root) + "/c/Temp").c_str(), 1);
  unsetenv("ZUN");
  unsetenv("TMP");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::SetProgramForTesting("C:\\Program", "TestProgram");
  if (chdir((std::string(root) + "/c/Program").c_str()) != 0) return 1;

  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();

  if (std::getenv("ZUN_KEEP_TEST_ROOT") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return result;
}

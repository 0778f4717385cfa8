// Each test binary runs one test per process (gtest_discover_tests), so this main gives each test
// a fresh ZUN_ROOT, a program folder "C:\Program" and TEMP "C:\Temp", and removes it afterwards.
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_root.h"

int main(int argc, char** argv) {
  const std::string root = testenv::MakeTempRoot("zun-test", "Program", "TestProgram");
  if (root.empty()) return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();

  if (std::getenv("ZUN_KEEP_TEST_ROOT") == nullptr) testenv::RemoveTempRoot(root);
  return result;
}

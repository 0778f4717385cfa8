// zun root, through the real zun program: the folder every program of this environment uses.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/platform/paths.h"
#include "tests/support/test_env.h"
#include "tools/zun/zun_process_testutil.h"

namespace {

TEST(RootCommand, PrintsTheRootTheProgramsUse) {
  const std::string test_root = testenv::Root();
  struct Case {
    const char* zun_root;  // nullptr: unset
    const char* xdg;       // below the test's root; nullptr: unset
    std::string expected;
  } cases[] = {
      {test_root.c_str(), nullptr, test_root},
      {nullptr, "/data", test_root + "/data/zun"},
      {nullptr, nullptr, test_root + "/home/.local/share/zun"},
  };
  // The home and data folders lie in the test's root, so that nothing outside it is touched.
  setenv("HOME", (test_root + "/home").c_str(), 1);
  for (const Case& c : cases) {
    if (c.zun_root != nullptr) {
      setenv("ZUN_ROOT", c.zun_root, 1);
    } else {
      unsetenv("ZUN_ROOT");
    }
    if (c.xdg != nullptr) {
      setenv("XDG_DATA_HOME", (test_root + c.xdg).c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    // The test runs the copy of zun in the program folder of the root in force.
    std::filesystem::create_directories(c.expected + "/c/Program");
    zuntest::Result result = zuntest::RunZun({"root"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected + "\n");
    EXPECT_EQ(platform::ZunRoot(), c.expected);
  }
  setenv("ZUN_ROOT", test_root.c_str(), 1);
}

}  // namespace

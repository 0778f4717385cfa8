/*
 * Tests GetEnvironment and HostName by setting and unsetting a test variable with setenv and
 * unsetenv, then comparing what comes back.
 */
#include "framework/platform/environment.h"

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace platform {
namespace {

TEST(EnvironmentTest, ValuesComeAsTheyAreAndHostPathsBecomeWindowsNames) {
  const std::string root = testenv::Root();
  struct Case {
    const char* value;  // nullptr: unset
    std::string expected;
  };
  // Only the unset case and values beginning with "/" change; spaces, drive names and relative
  // paths come back as they were set.
  const Case cases[] = {
      {nullptr, ""},
      {"", ""},
      {"plain", "plain"},
      {"  C:\\Temp  ", "  C:\\Temp  "},  // not trimmed
      {"D:\\Swap", "D:\\Swap"},
      {"relative/dir", "relative/dir"},  // only a value beginning with "/" is a host path
      {" /tmp", " /tmp"},
      {"/usr/lib", "Z:\\usr\\lib"},
      {"/", "Z:\\"},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("ZUN_TEST_VALUE");
    } else {
      setenv("ZUN_TEST_VALUE", c.value, 1);
    }
    EXPECT_EQ(GetEnvironment("ZUN_TEST_VALUE"), c.expected) << (c.value ? c.value : "(unset)");
  }
  // The test expects a host path under the test root's "c" folder to come back as a C: name.
  setenv("ZUN_TEST_VALUE", (root + "/c/Temp").c_str(), 1);
  EXPECT_EQ(GetEnvironment("ZUN_TEST_VALUE"), "C:\\Temp");
  EXPECT_EQ(GetEnvironment("TEMP"), "C:\\Temp");  // as the test main sets it
}

TEST(EnvironmentTest, BadVariableNamesReadEmpty) {
  setenv("ZUN_TEST_VALUE", "x", 1);
  EXPECT_EQ(GetEnvironment(""), "");
  EXPECT_EQ(GetEnvironment("ZUN_TEST_VALUE=x"), "");
  // The 16-character string holds a NUL after the variable's name, so it is rejected even though
  // its first part names a set variable.
  EXPECT_EQ(GetEnvironment(std::string("ZUN_TEST_VALUE\0x", 16)), "");
}

TEST(EnvironmentTest, HostNameIsKnown) {
  EXPECT_FALSE(HostName().empty());
}

}  // namespace
}  // namespace platform

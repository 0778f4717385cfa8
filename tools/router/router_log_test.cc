/*
 * Checks that WriteRouterLog appends usage log records to Router.log in the program folder, and
 * that it turns the log over into Router.log.x only once the log is longer than a megabyte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"
#include "tools/router/router.h"

namespace {

constexpr char kLog[] = "C:\\Program\\Router.log";

TEST(RouterLogTest, WritesUsageLogRecordsInTheProgramFolder) {
  Router::WriteRouterLog("one");
  Router::WriteRouterLog("two");
  EXPECT_EQ(iotest::LogTexts(kLog), (std::vector<std::string>{"one", "two"}));
}

TEST(RouterLogTest, StartsANewGenerationPastAMegabyte) {
  struct Case {
    const char* name;
    size_t bytes;
    bool turned_over;
  };
  // The log is turned over only when its length is above kLogGenerationBytes (1 << 20), so exactly
  // 1048576 bytes stays and 1048577 bytes turns over.
  const std::vector<Case> cases = {
      {"exactly a megabyte", 1 << 20, false},
      {"one byte more", (1 << 20) + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Router.log.x is set to known text, so a turn-over shows as that text being replaced by the
    // old log.
    testenv::WriteHostFile(testenv::Host("C:\\Program\\Router.log.x"), "older\r\n");
    const std::string old_log(c.bytes, 'x');
    testenv::WriteHostFile(testenv::Host(kLog), old_log);
    Router::WriteRouterLog("new");
    const std::string x = testenv::ReadHostFile(testenv::Host("C:\\Program\\Router.log.x"));
    if (c.turned_over) {
      EXPECT_EQ(x, old_log);
      EXPECT_EQ(iotest::LogTexts(kLog), std::vector<std::string>{"new"});
    } else {
      EXPECT_EQ(x, "older\r\n");
      // Without a turn-over, "new" is appended to the old log, which then grows past its starting
      // size.
      EXPECT_GT(platform::FileLength(kLog), static_cast<int64_t>(c.bytes));
    }
  }
}

}  // namespace

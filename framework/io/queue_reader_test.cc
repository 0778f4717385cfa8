/*
 * Exercises IO::RemoveTopEntry and RemoveTopEntryChecked on one queue file: one entry goes per
 * call, oldest first, and the Checked form's description tells why nothing was removed from an
 * emptied, a deleted or a held file.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"

namespace {

constexpr char kQueue[] = "C:\\Temp\\q.POF";

TEST(RemoveTopEntryTest, RemovesOneEntry) {
  File::WriteEntry(kQueue, "one");
  File::WriteEntry(kQueue, "two");
  EXPECT_TRUE(IO::RemoveTopEntry(kQueue));
  EXPECT_EQ(iotest::EntryTexts(kQueue), std::vector<std::string>{"two\r\n"});
  EXPECT_TRUE(IO::RemoveTopEntry(kQueue));
  // Removing the last entry leaves the file in place with length 0, so the next attempt fails on
  // reading, not on a missing file.
  EXPECT_EQ(platform::FileLength(kQueue), 0);
  EXPECT_FALSE(IO::RemoveTopEntry(kQueue));  // nothing left to remove
  EXPECT_EQ(platform::Describe(IO::RemoveTopEntryChecked(kQueue)),
            "cannot read C:\\Temp\\q.POF: No data available");
  platform::DeleteFile(kQueue);
  EXPECT_EQ(platform::Describe(IO::RemoveTopEntryChecked(kQueue)),
            "cannot read C:\\Temp\\q.POF: No such file or directory");
}

TEST(RemoveTopEntryTest, ReportsARemovalThatAHeldFileBlocked) {
  File::WriteEntry(kQueue, "one");
  // A second handle opened for appending blocks the removal; once it is closed, the same entry is
  // still there and can be removed.
  const int writer = platform::OpenFile(kQueue, platform::OpenMode::kAppend);
  ASSERT_NE(writer, 0);
  EXPECT_EQ(platform::Describe(IO::RemoveTopEntryChecked(kQueue)),
            "cannot write C:\\Temp\\q.POF: Device or resource busy");
  platform::CloseFile(writer);
  EXPECT_EQ(iotest::EntryTexts(kQueue), std::vector<std::string>{"one\r\n"});
  EXPECT_TRUE(IO::RemoveTopEntry(kQueue));
}

}  // namespace

/*
 * Checks FileList against files made through testenv's host mapping of Windows names: which names
 * a pattern lists and in what order, when a new list fills itself, that a refused folder leaves
 * path and listing in place, and that names keep their bytes while showing as Windows-1252.
 */
#include "framework/qt/file_list.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/qt/test_application.h"
#include "tests/support/test_env.h"

namespace qt_hooks {
namespace {

std::vector<std::string> Listed(const FileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.FileCount(); ++i) names.push_back(list.FileName(i));
  return names;
}

// Makes the host folders first, so a file inside a folder that does not exist yet, as
// C:\Game\Sub.cty\inside.cty, can be written.
void Touch(const std::string& windows_name) {
  const std::string host = testenv::Host(windows_name);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  testenv::WriteHostFile(host, "x=1\r\n");
}

TEST(FileListTest, ListsTheOrdinaryFilesThatMatchWithoutRegardToCase) {
  qttest::Application();
  // Only A.CTY and b.cty are expected: c.cty.bak, .hidden.cty, notes.txt and the folder Sub.cty
  // with its file are all left out, and A.CTY comes first.
  for (const char* name :
       {"C:\\Game\\b.cty", "C:\\Game\\A.CTY", "C:\\Game\\c.cty.bak", "C:\\Game\\.hidden.cty",
        "C:\\Game\\notes.txt", "C:\\Game\\Sub.cty\\inside.cty"})
    Touch(name);
  FileList list;
  list.SetPattern("*.cty");
  EXPECT_TRUE(list.SetPath("C:\\Game"));
  EXPECT_EQ(list.Path(), "C:\\Game");
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"A.CTY", "b.cty"}));
}

TEST(FileListTest, StartsOnTheWorkingFolderWithEveryFile) {
  qttest::Application();
  // The default list is expected to find these two, so C:\Program serves as the working folder
  // here.
  Touch("C:\\Program\\one.map");
  Touch("C:\\Program\\two.wpn");
  FileList list;
  EXPECT_EQ(list.Pattern(), "*.*");
  list.Refresh();
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"one.map", "two.wpn"}));
}

TEST(FileListTest, MadeWithItsPatternListsOnlyWhenPointedAtAFolder) {
  qttest::Application();
  Touch("C:\\Program\\here.cty");
  Touch("C:\\Game\\a.cty");
  Touch("C:\\Game\\b.map");
  FileList list(nullptr, "*.cty");
  EXPECT_EQ(list.Pattern(), "*.cty");
  // Nothing is listed before SetPath, and here.cty in the working folder never shows.
  EXPECT_EQ(list.FileCount(), 0);
  ASSERT_TRUE(list.SetPath("C:\\Game"));
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"a.cty"}));
}

TEST(FileListTest, AFolderThatCannotBeTakenLeavesTheListOnItsFolderListedAfresh) {
  qttest::Application();
  Touch("C:\\Game\\a.cty");
  FileList list;
  list.SetPattern("*.cty");
  ASSERT_TRUE(list.SetPath("C:\\Game"));
  // Made after the first listing: seeing b.cty after each refused SetPath proves the list was
  // refreshed.
  Touch("C:\\Game\\b.cty");
  // A missing folder, an empty name and a file's name are each refused.
  for (const char* folder : {"C:\\Nowhere", "", "C:\\Game\\a.cty"}) {
    SCOPED_TRACE(folder);
    EXPECT_FALSE(list.SetPath(folder));
    EXPECT_EQ(list.Path(), "C:\\Game");
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"a.cty", "b.cty"}));
  }
}

TEST(FileListTest, NamesKeepTheirBytesAndShowAsWindows1252) {
  qttest::Application();
  Touch("C:\\Game\\Kr\xf6nstad.cty");
  FileList list;
  list.SetPattern("*.cty");
  ASSERT_TRUE(list.SetPath("C:\\Game"));
  ASSERT_EQ(list.FileCount(), 1);
  EXPECT_EQ(list.FileName(0), "Kr\xf6nstad.cty");
  EXPECT_EQ(list.item(0)->text(), QString::fromUtf8("Kr\u00f6nstad.cty"));
  // An index past the end gives an empty name.
  EXPECT_EQ(list.FileName(1), "");
}

}  // namespace
}  // namespace qt_hooks

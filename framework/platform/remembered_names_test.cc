// The memo of names asked about often: a name stored as written is reached at its host path, any
// other spelling through the name mapping, and both answer for the same file.
#include "framework/platform/remembered_names.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/platform/files.h"
#include "framework/platform/writer_lock.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

TEST(RememberedNames, EverySpellingOfAFileHasItsStampAndWriterKey) {
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\Bank"), "a=1\r\n");
  const struct {
    const char* name;
    bool as_written;
  } cases[] = {
      {"C:\\Temp\\Bank", true},
      {"C:\\TEMP\\BANK", false},     // another letter case: mapped
      {"C:\\Temp\\.\\Bank", false},  // a "." part: left to the mapping
      {"C:\\Temp\\Missing", true},   // no file, but it would stand there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RememberedAsWritten(c.name), c.as_written);
    EXPECT_EQ(RememberedWriterKey(c.name), WriterKey(c.name));
    FileStamp stamp = GetFileStamp(c.name);
    stamp.generation = WriteGeneration(WriterKey(c.name));
    EXPECT_EQ(RememberedFileStamp(c.name), stamp);
    EXPECT_EQ(RememberedFileThere(c.name), c.as_written && stamp.present());
  }
}

TEST(RememberedNames, AFileMadeOrChangedAfterTheFirstLookIsSeen) {
  const std::string name = "C:\\Temp\\Later";
  EXPECT_FALSE(RememberedFileStamp(name).present());
  EXPECT_FALSE(RememberedFileThere(name));
  testenv::WriteHostFile(testenv::Host(name), "k=v\r\n");
  EXPECT_EQ(RememberedFileStamp(name).length, 5);
  EXPECT_TRUE(RememberedFileThere(name));
  // Made anew in another letter case, the file is still found, through the mapping.
  std::filesystem::remove(testenv::Host(name));
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\LATER"), "k=longer\r\n");
  EXPECT_EQ(RememberedFileStamp(name).length, 10);
  EXPECT_FALSE(RememberedFileThere(name));
}

TEST(RememberedNames, ReadAndReplaceReachOnlyAFileStoredAsWritten) {
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\Bank"), "old\r\n");
  std::string bytes;
  FileStamp stamp;
  EXPECT_EQ(ReadRememberedFile("C:\\TEMP\\bank", &bytes, &stamp), HostRead::kAbsent);
  EXPECT_FALSE(stamp.present());
  EXPECT_FALSE(ReplaceRememberedFile("C:\\TEMP\\bank", "other\r\n").ok());
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\Bank")), "old\r\n");

  ASSERT_EQ(ReadRememberedFile("C:\\Temp\\Bank", &bytes, &stamp), HostRead::kDone);
  EXPECT_EQ(bytes, "old\r\n");
  EXPECT_EQ(stamp.length, 5);
  EXPECT_TRUE(ReplaceRememberedFile("C:\\Temp\\Bank", "new\r\n").ok());
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\Bank")), "new\r\n");
  EXPECT_EQ(ReadRememberedFile("C:\\Temp\\Gone", &bytes, &stamp), HostRead::kAbsent);
}

TEST(RememberedNames, AFileInAFolderIsFoundOnlyUnderItsExactName) {
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\DSP.Root.Bank.TMP"), "");
  const struct {
    const char* folder;
    const char* file;
    bool told;
    bool there;
  } cases[] = {
      {"C:\\Temp", "DSP.Root.Bank.TMP", true, true},
      {"C:\\Temp", "dsp.root.bank.tmp", true, false},
      {"C:\\TEMP", "DSP.Root.Bank.TMP", true, true},  // the folder's name is mapped
      {"C:\\Temp", "Other", true, false},
      {"", "DSP.Root.Bank.TMP", false, false},  // no host path: cannot be told
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.file);
    bool there = false;
    EXPECT_EQ(FileStandsExactly(c.folder, c.file, &there), c.told);
    EXPECT_EQ(there, c.there);
  }
}

TEST(RememberedNames, StoredFileNameHasTheCaseOnDisk) {
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\People"), "");
  EXPECT_EQ(StoredFileName("C:\\TEMP\\PEOPLE"), "People");
  EXPECT_EQ(StoredFileName("C:\\Temp\\New"), "New");
  EXPECT_EQ(StoredFileName(""), "");
}

}  // namespace
}  // namespace platform

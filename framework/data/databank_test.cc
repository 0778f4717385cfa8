// EnsureDatabank and DeleteDatabank.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/files.h"

namespace datatest {
namespace {

TEST(EnsureDatabank, CreatesTheFlagAndTheTimeAndDateStamp) {
  Data::EnsureDatabank("People");
  // A new databank writes "key = value" with spaces around "=", unlike entries written by Set, and
  // a stamp of time, then date with a four-digit year.
  std::string bytes = ReadFile(kBank);
  EXPECT_TRUE(std::regex_match(
      bytes,
      std::regex("INTERNAL FLAG = EXISTS!\r\nTDS = \\d\\d:\\d\\d:\\d\\d \\d\\d-\\d\\d-\\d{4}\r\n")))
      << bytes;
  EXPECT_EQ(Data::Query("People", "internal flag"), "EXISTS!");
  EXPECT_TRUE(std::regex_match(Data::Query("People", "TDS"),
                               std::regex("\\d\\d:\\d\\d:\\d\\d \\d\\d-\\d\\d-\\d{4}")));
  // A second call on a live databank with a stamp writes nothing, so the bytes stay identical.
  Data::EnsureDatabank("People");
  EXPECT_EQ(ReadFile(kBank), bytes);
}

TEST(EnsureDatabank, NameOfAFolderCreatesNothing) {
  // Both names end in a backslash, so EnsureDatabankChecked refuses them with EISDIR before taking
  // any hold.
  Data::EnsureDatabank("Game\\");
  Data::EnsureDatabank("C:\\Program\\");
  EXPECT_FALSE(Exists("C:\\Program\\Game"));
}

TEST(EnsureDatabank, RepairsADatabankWithoutItsEntries) {
  WriteFile(kBank, "a=1\r\n");
  // Read before the repair, this is the file's last change, which the repair writes as TDS.
  std::string changed = platform::FileDateTime(kBank);
  Data::EnsureDatabank(kBank);
  // The stamp is appended first, then the flag, both as "key=value" without spaces.
  EXPECT_EQ(ReadFile(kBank), "a=1\r\nTDS=" + changed + "\r\nINTERNAL FLAG=EXISTS!\r\n");
}

TEST(EnsureDatabank, MakesASoftDeletedDatabankLiveAgain) {
  WriteFile(kBank, "a=1\r\nINTERNAL FLAG=DELETED!\r\nTDS=x\r\n");
  Data::EnsureDatabank(kBank);
  // "DELETED!" is overwritten in place by the shorter "EXISTS!", and the spare byte stays as a
  // trailing space; TDS=x is kept because a stamp is present.
  EXPECT_EQ(ReadFile(kBank), "a=1\r\nINTERNAL FLAG=EXISTS! \r\nTDS=x\r\n");
}

TEST(EnsureDatabank, FlagInAnotherLetterCaseIsRewrittenToExists) {
  // Set alone keeps a value that differs in letter case only; the flag is written all the same,
  // in place, since it keeps its length.
  WriteFile(kBank, "INTERNAL FLAG=exists!\r\nTDS=x\r\n");
  StartLog();
  Data::EnsureDatabank("People");
  EXPECT_EQ(ReadFile(kBank), "INTERNAL FLAG=EXISTS!\r\nTDS=x\r\n");
  Texts texts = LogTexts();
  ASSERT_GE(texts.size(), 4u);
  // The last four records belong to the one Set of the flag; with a stamp present, nothing else is
  // written.
  EXPECT_EQ(Texts(texts.end() - 4, texts.end()),
            (Texts{"Database People serial 0 Set [INTERNAL FLAG], [EXISTS!]",
                   " Methods: Overwriting existant. Inscribing. ", " Swap serial 0 Set",
                   " Bytes inscribed 6"}));
  // Clearing the caches makes the Query read the file rather than an answer kept from the write.
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kBank, "INTERNAL FLAG"), "EXISTS!");
  // Live already: nothing more is written.
  Data::EnsureDatabank("People");
  EXPECT_EQ(ReadFile(kBank), "INTERNAL FLAG=EXISTS!\r\nTDS=x\r\n");
}

TEST(DeleteDatabank, RealOrSoftDeleteByTheUnrealDeleteEntry) {
  struct Case {
    const char* file;
    bool stays;
    const char* after;
  } cases[] = {
      {"Unreal delete=  yes \r\nINTERNAL FLAG=EXISTS!\r\n", true,
       "Unreal delete=  yes \r\nINTERNAL FLAG=DELETED!\r\n"},
      {"Unreal delete=YES\r\n", true, "Unreal delete=YES\r\nINTERNAL FLAG=DELETED!\r\n"},
      {"Unreal delete=no\r\nINTERNAL FLAG=EXISTS!\r\n", false, ""},
      {"Unreal delete=yess\r\n", false, ""},
      {"a=1\r\n", false, ""},
  };
  for (const Case& c : cases) {
    // The same file is rewritten behind the store in each case, so nothing cached may answer.
    Data::ClearCaches();
    WriteFile(kBank, c.file);
    Data::DeleteDatabank("People");
    EXPECT_EQ(Exists(kBank), c.stays) << c.file;
    if (c.stays) {
      EXPECT_EQ(ReadFile(kBank), c.after);
    }
  }
  // A missing databank gives success without creating a file.
  Data::DeleteDatabank("Missing");  // nothing to do
  EXPECT_FALSE(Exists("C:\\Program\\Missing"));
}

}  // namespace
}  // namespace datatest

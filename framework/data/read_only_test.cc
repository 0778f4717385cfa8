// A databank that cannot be written (its read-only attribute set) is written by no method, and
// keeps its mode; this holds for root as well, as the attribute does on Windows.
#include <sys/stat.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/paths.h"

namespace datatest {
namespace {

// Each case makes the file writable to refill it, sets mode 0444 and clears the caches so that the
// method starts from the file; afterwards both bytes and mode must be unchanged.
TEST(ReadOnlyDatabank, NoMethodWritesIt) {
  const std::string before = "a=1\r\nS1=x\r\nS2=y\r\nb=22\r\n";
  struct Case {
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"append", [] { Data::Set(kBank, "c", "3"); }},
      {"in place", [] { Data::Set(kBank, "b", "9"); }},
      {"rewrite", [] { Data::Set(kBank, "a", "longer"); }},
      {"removal", [] { Data::RemoveEntry(kBank, "a"); }},
      {"append serial", [] { Data::AppendSerial(kBank, "S", "z"); }},
      {"simple add serial", [] { Data::SimpleAddSerial(kBank, "S", "z", 1); }},
      {"remove serial", [] { Data::RemoveSerial(kBank, "S", "x"); }},
      {"remove all serials", [] { Data::RemoveAllSerials(kBank, "S"); }},
      {"ensure", [] { Data::EnsureDatabank(kBank); }},
  };
  const std::string host = platform::HostPath(kBank);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chmod(host.c_str(), 0644);
    WriteFile(kBank, before);
    chmod(host.c_str(), 0444);
    Data::ClearCaches();
    c.write();
    EXPECT_EQ(ReadFile(kBank), before);
    struct stat st;
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
  }
}

// A longer value makes Set rewrite the file: the old line goes, the new one is appended at the
// end, and mode 0640 must survive the replacement.
TEST(ReadOnlyDatabank, ARewriteKeepsTheModeOfTheDatabank) {
  WriteFile(kBank, "a=1\r\nb=2\r\n");
  const std::string host = platform::HostPath(kBank);
  chmod(host.c_str(), 0640);
  Data::Set(kBank, "a", "longer");
  EXPECT_EQ(ReadFile(kBank), "b=2\r\na=longer\r\n");
  struct stat st;
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace datatest

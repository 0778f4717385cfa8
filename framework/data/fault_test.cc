// Every write path of the store, run again and again with the Nth system call of one kind failing
// (N = 1, 2, ... until the operation makes fewer calls than N): afterwards the databank holds its
// old content or its new one, never a mix, and no file of the operation is left behind. The
// checked form of each write tells which: true for the new content, false for the old.
#include <errno.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/fault_injection.h"
#include "framework/platform/paths.h"

namespace datatest {
namespace {

using platform::sys::Call;

// Two plain entries and the serials S1 and S2 that the serial operations work on.
const char kBefore[] = "a=1\r\nb=22\r\nS1=x\r\nS2=y\r\n";

// One operation under test: its starting content, its checked call, and the test for the content
// that counts as new.
struct WritePath {
  const char* name;
  std::optional<std::string> before;  // nullopt: no databank
  // The write through its checked form: whether it happened (nullopt: the operation tells nothing).
  std::function<std::optional<bool>()> write;
  // True for the databank's content after the write (nullopt: no databank).
  std::function<bool(const std::optional<std::string>&)> is_new;
};

// Equality with the expected content; std::nullopt expected means the databank must be gone.
std::function<bool(const std::optional<std::string>&)> Is(std::optional<std::string> expected) {
  return [expected](const std::optional<std::string>& content) { return content == expected; };
}

std::vector<WritePath> WritePaths() {
  const std::string before = kBefore;
  // Worked examples: "Set in place" puts "9" where "22" stood and pads it with a space to keep the
  // line length; "Set rewrites" moves the longer entry to the end; "SimpleAddSerial" drops S1=x
  // and appends S1=z; "RemoveSerial" of "x" renumbers S2=y to S1.
  return {
      {"Set appends", before, [] { return Data::SetChecked(kBank, "c", "3").ok(); },
       Is(before + "c=3\r\n")},
      {"Set creates", std::nullopt, [] { return Data::SetChecked(kBank, "c", "3").ok(); },
       Is("c=3\r\n")},
      {"Set in place", before, [] { return Data::SetChecked(kBank, "b", "9").ok(); },
       Is("a=1\r\nb=9 \r\nS1=x\r\nS2=y\r\n")},
      {"Set rewrites", before, [] { return Data::SetChecked(kBank, "a", "longer").ok(); },
       Is("b=22\r\nS1=x\r\nS2=y\r\na=longer\r\n")},
      {"RemoveEntry", before, [] { return Data::SetChecked(kBank, "a", "").ok(); },
       Is("b=22\r\nS1=x\r\nS2=y\r\n")},
      {"Query removes a blank entry", "a=\r\nb=22\r\n",
       []() -> std::optional<bool> {
         // Reading a blank entry removes it from the file, so a Query is a write path too.
         Data::Query(kBank, "a");
         // Query reports nothing about the write, so only the content is checked.
         return std::nullopt;
       },
       Is("b=22\r\n")},
      {"EnsureDatabank creates", std::nullopt,
       [] { return Data::EnsureDatabankChecked(kBank).ok(); },
       [](const std::optional<std::string>& content) {
         // The stamp depends on the clock, so only the frame around it is checked.
         return content && content->starts_with("INTERNAL FLAG = EXISTS!\r\nTDS = ") &&
                content->ends_with("\r\n");
       }},
      {"EnsureDatabank repairs", before, [] { return Data::EnsureDatabankChecked(kBank).ok(); },
       [before](const std::optional<std::string>& content) {
         // A repair appends the stamp, then the flag, after the old content.
         return content && content->starts_with(before + "TDS=") &&
                content->ends_with("\r\nINTERNAL FLAG=EXISTS!\r\n");
       }},
      {"DeleteDatabank", before, [] { return Data::DeleteDatabankChecked(kBank).ok(); },
       Is(std::nullopt)},
      {"AppendSerial", before, [] { return Data::AppendSerialChecked(kBank, "S", "z").ok(); },
       Is(before + "S3=z\r\n")},
      {"SimpleAddSerial", before,
       [] { return Data::SimpleAddSerialChecked(kBank, "S", "z", 1).ok(); },
       Is("a=1\r\nb=22\r\nS2=y\r\nS1=z\r\n")},
      {"RemoveSerial", before, [] { return Data::RemoveSerialChecked(kBank, "S", "x").ok(); },
       Is("a=1\r\nb=22\r\nS1=y\r\n")},
      {"RemoveSerialNumber", before,
       [] { return Data::RemoveSerialNumberChecked(kBank, "S", 2).ok(); },
       Is("a=1\r\nb=22\r\nS1=x\r\n")},
      {"RemoveAllSerials", before, [] { return Data::RemoveAllSerialsChecked(kBank, "S").ok(); },
       Is("a=1\r\nb=22\r\n")},
      {"EditDatabank (Upkeep's shrink)", before,
       []() -> std::optional<bool> {
         // Upkeep's shrink: the edit keeps every line that does not start with "S".
         return Data::EditDatabank(kBank,
                                   [](const std::vector<std::string>& lines) {
                                     std::vector<std::string> kept;
                                     for (const std::string& line : lines)
                                       if (line[0] != 'S') kept.push_back(line);
                                     return kept;
                                   })
             .ok();
       },
       Is("a=1\r\nb=22\r\n")},
  };
}

// The kinds of system call that are made to fail, one kind at a time.
const Call kCalls[] = {Call::kOpen,  Call::kClose,     Call::kRead,   Call::kWrite,
                       Call::kPread, Call::kPwrite,    Call::kFstat,  Call::kStat,
                       Call::kLstat, Call::kRename,    Call::kLink,   Call::kUnlink,
                       Call::kFlock, Call::kFcntl,     Call::kMkdir,  Call::kOpendir,
                       Call::kFsync, Call::kFtruncate, Call::kFchmod, Call::kFallocate};

// The names of the files in a folder given by its Windows name, hidden ones included.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload yields no names for a missing folder instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(platform::HostPath(folder), error))
    names.push_back(entry.path().filename().string());
  return names;
}

// Empties both folders so that files left by the previous run are not counted, writes the starting
// content if there is one, and clears caches so the store reads afresh.
void Reset(const std::optional<std::string>& before) {
  for (const std::string& folder : {std::string("C:\\Program"), std::string("C:\\Temp")})
    for (const std::string& name : FilesIn(folder))
      std::filesystem::remove(platform::HostPath(folder + "\\" + name));
  if (before) WriteFile(kBank, *before);
  Data::ClearCaches();
}

std::optional<std::string> Content() {
  if (!Exists(kBank)) return std::nullopt;
  return ReadFile(kBank);
}

TEST(FailedSystemCalls, LeaveTheOldContentOrTheNewAndNoFileBehind) {
  Data::InitDatabankAccess();
  int failed_calls = 0;
  for (const WritePath& path : WritePaths()) {
    for (Call call : kCalls) {
      // n counts up until the operation no longer reaches an nth call of this kind; 400 bounds the
      // loop.
      for (int n = 1; n <= 400; ++n) {
        Reset(path.before);
        // A failing write reports a full disk (ENOSPC); every other kind reports EIO.
        platform::FailNthCall(call, n, call == Call::kWrite ? ENOSPC : EIO);
        const std::optional<bool> written = path.write();
        // Read before StopFailingCalls, which ends the failure for this run.
        bool failed = platform::CallFailed();
        platform::StopFailingCalls();
        std::optional<std::string> content = Content();
        // Old or new, never a mix: a torn file matches neither.
        EXPECT_TRUE(content == path.before || path.is_new(content))
            << path.name << ", call " << static_cast<int>(call) << " #" << n
            << " failed: " << (content ? *content : "(no databank)");
        // The checked result must agree with the content: ok exactly when the new content is
        // there.
        if (written) {
          EXPECT_EQ(*written, path.is_new(content))
              << path.name << ", call " << static_cast<int>(call) << " #" << n
              << " failed: " << (content ? *content : "(no databank)");
        }
        // Only the databank itself may remain, and only when there is content; any temporary or
        // swap file left over shows up here.
        std::vector<std::string> left = FilesIn("C:\\Program");
        std::vector<std::string> expected;
        if (content) expected.push_back("People");
        EXPECT_EQ(left, expected) << path.name << ", call " << static_cast<int>(call) << " #" << n;
        EXPECT_EQ(FilesIn("C:\\Temp"), std::vector<std::string>())
            << path.name << ", call " << static_cast<int>(call) << " #" << n;
        // The operation made fewer than n calls of this kind, so a larger n would fail nothing
        // either.
        if (!failed) break;
        ++failed_calls;
      }
    }
  }
  // Shows how many runs actually had a call fail, which tells how much of the loop the operations
  // reached.
  std::cout << "failed system calls: " << failed_calls << "\n";
}

}  // namespace
}  // namespace datatest

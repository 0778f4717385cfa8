// Real processes against files that are not what the store expects: a writer lock that cannot be
// taken, links, pipes and folders planted where a databank or a control file should be, a ZUN
// root that others can write, a full disk, and names written with either separator. Every
// program ends by itself (no signal, no hang), writes nothing without its lock, never writes
// through a planted link, and keeps each databank in its own folder.
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/fault_injection.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace datatest {
namespace {

namespace fs = std::filesystem;
using platform::sys::Call;

// A child that has not ended after this long hangs: it is killed and counted.
constexpr int kHangMilliseconds = 30000;
constexpr int kHung = -2;

// The status of a child (128 + signal for one killed by a signal), or kHung.
int WaitNoHang(int pid) {
  int status = -1;
  if (!testenv::WaitFor([&] { return child::HasEnded(pid, &status); }, kHangMilliseconds)) {
    child::Kill(pid);
    return kHung;
  }
  return status;
}

bool EndedBySignal(int status) {
  return status > 128 || status == kHung;
}

std::string HostOf(const std::string& windows_name) {
  return platform::HostPath(windows_name);
}

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadHost(const std::string& host) {
  return IsRegularFile(host) ? testenv::ReadHostFile(host) : std::string();
}

// The entries of a databank's bytes: key -> value, the value trimmed of the padding of an
// in-place write.
std::map<std::string, std::string> EntriesOf(const std::string& bytes) {
  std::map<std::string, std::string> entries;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    size_t eq = line.find('=');
    if (eq != std::string::npos) {
      std::string value = line.substr(eq + 1);
      value.erase(value.find_last_not_of(' ') + 1);
      entries[line.substr(0, eq)] = value;
    }
    start = end + 2;
  }
  return entries;
}

// What a writer process saw: the writes its checked form reported done.
struct WriterOutcome {
  int status = -1;
  int done = 0;                                  // writes reported done
  std::map<std::string, std::string> succeeded;  // key -> the last value reported done
};

// Writers at once on kBank, each setting its own keys (appends, then in-place writes and
// rewrites of them). `in_child` runs first in each writer (a system call made to fail). Each
// writer reports the writes it saw succeed through a file of its own.
std::vector<WriterOutcome> RunWriters(int writers, int rounds,
                                      const std::function<void()>& in_child = nullptr) {
  std::vector<int> pids;
  for (int id = 0; id < writers; ++id) {
    pids.push_back(child::Fork([&, id] {
      if (in_child) in_child();
      std::ofstream out(HostOf("C:\\Temp\\succeeded" + std::to_string(id)), std::ios::binary);
      for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 5; ++k) {
          const std::string key = "w" + std::to_string(id) + "k" + std::to_string(k);
          // Growing, then shrinking values: appends, rewrites and in-place writes.
          const std::string value = std::string(static_cast<size_t>(1 + (round * 7 + k) % 13),
                                                static_cast<char>('a' + round % 26));
          if (Data::SetChecked(kBank, key, value).ok()) out << key << "=" << value << "\n";
        }
      }
      out.flush();
      _exit(out ? 0 : 3);
    }));
  }
  std::vector<WriterOutcome> outcomes;
  for (int id = 0; id < writers; ++id) {
    WriterOutcome outcome;
    outcome.status = WaitNoHang(pids[static_cast<size_t>(id)]);
    std::ifstream in(HostOf("C:\\Temp\\succeeded" + std::to_string(id)));
    for (std::string line; std::getline(in, line);) {
      size_t eq = line.find('=');
      outcome.succeeded[line.substr(0, eq)] = line.substr(eq + 1);
      ++outcome.done;
    }
    outcomes.push_back(outcome);
  }
  return outcomes;
}

// A writer lock that cannot be taken: what stands at the lock file's name, or a lock call that
// fails. `plant` makes the case; `in_child` runs in each writer.
struct LockCase {
  const char* name;
  std::function<void(const std::string& lock, const std::string& victim)> plant;
  std::function<void()> in_child;
  const char* why;  // how a write that cannot take the lock fails, on the databank's path
};

std::vector<LockCase> LockCases() {
  return {
      {"a folder", [](const std::string& lock, const std::string&) { fs::create_directory(lock); },
       nullptr, "Is a directory"},
      {"a pipe",
       [](const std::string& lock, const std::string&) {
         ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
       },
       nullptr, "Invalid argument"},
      {"a dangling link",
       [](const std::string& lock, const std::string& victim) {
         fs::create_symlink(victim + ".missing", lock);
       },
       nullptr, "Too many levels of symbolic links"},
      {"a link to /dev/null",
       [](const std::string& lock, const std::string&) { fs::create_symlink("/dev/null", lock); },
       nullptr, "Too many levels of symbolic links"},
      {"a link to another file",
       [](const std::string& lock, const std::string& victim) { fs::create_symlink(victim, lock); },
       nullptr, "Too many levels of symbolic links"},
      // As root no file mode keeps the lock file from opening; the lock call fails instead.
      {"a lock call that fails", [](const std::string&, const std::string&) {},
       [] { platform::FailNthCall(Call::kFcntl, 1, ENOLCK, /*persist=*/true); },
       "No locks available"},
  };
}

TEST(HostileFiles, AWriteThatCannotTakeItsLockWritesNothingAndFails) {
  Data::InitDatabankAccess();
  const std::string root = platform::ZunRoot();
  const std::string lock = root + "/.writers.lock";
  const std::string victim = root + "/victim";
  const std::string before = "a=1\r\nb=2\r\n";
  const int kWriters = 4;
  const int kRounds = 30;
  int signalled = 0, succeeded = 0, written = 0;
  for (const LockCase& c : LockCases()) {
    fs::remove_all(lock);
    testenv::WriteHostFile(victim, "the victim's own\n");
    c.plant(lock, victim);
    WriteFile(kBank, before);
    Data::ClearCaches();
    // The failure says why the lock could not be had, on the databank's path.
    const std::string why = HostOf("C:\\Temp\\why");
    EXPECT_EQ(WaitNoHang(child::Fork([&] {
                if (c.in_child) c.in_child();
                testenv::WriteHostFile(why, platform::Describe(Data::SetChecked(kBank, "k", "v")));
                _exit(0);
              })),
              0);
    EXPECT_EQ(testenv::ReadHostFile(why), "cannot lock " + std::string(kBank) + ": " + c.why)
        << c.name;
    std::vector<WriterOutcome> outcomes = RunWriters(kWriters, kRounds, c.in_child);
    int case_succeeded = 0;
    for (const WriterOutcome& outcome : outcomes) {
      signalled += EndedBySignal(outcome.status);
      EXPECT_EQ(outcome.status, 0) << c.name;
      case_succeeded += outcome.done;
    }
    const std::string after = ReadFile(kBank);
    EXPECT_EQ(case_succeeded, 0) << c.name << ": writes reported done without the lock";
    EXPECT_EQ(after, before) << c.name << ": the databank was written without the lock";
    EXPECT_EQ(testenv::ReadHostFile(victim), "the victim's own\n") << c.name;
    EXPECT_FALSE(fs::exists(victim + ".missing")) << c.name << ": a link was followed";
    succeeded += case_succeeded;
    written += after != before;
  }

  // Once a lock file can be had again, the same writers write, and every write they saw succeed
  // is in the databank.
  fs::remove_all(lock);
  WriteFile(kBank, before);
  Data::ClearCaches();
  std::vector<WriterOutcome> outcomes = RunWriters(kWriters, kRounds);
  std::map<std::string, std::string> found = EntriesOf(ReadFile(kBank));
  int seen = 0, lost = 0;
  for (const WriterOutcome& outcome : outcomes) {
    EXPECT_EQ(outcome.status, 0);
    seen += outcome.done;
    for (int k = 0; k < 5; ++k) {
      const std::string key =
          "w" + std::to_string(&outcome - outcomes.data()) + "k" + std::to_string(k);
      // The last value a writer saw succeed is what the databank holds.
      std::string last;
      auto it = outcome.succeeded.find(key);
      if (it != outcome.succeeded.end()) last = it->second;
      lost += found[key] != last;
    }
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(seen, kWriters * kRounds * 5);
  std::cout << LockCases().size() << " lock cases x " << kWriters << " writers x " << kRounds * 5
            << " writes: " << succeeded << " reported done, " << written
            << " databanks written without the lock, " << signalled
            << " writers killed by a signal or hung; then " << seen << " writes done, " << lost
            << " lost\n";
}

// Things planted where the store makes or reads its files, in a folder that others can write.
TEST(HostileFiles, PlantedLinksPipesAndFoldersAreRefusedWithoutBlocking) {
  Data::InitDatabankAccess();
  const std::string folder = HostOf("C:\\Program");
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const std::string bank = HostOf(kBank);
  const std::string fresh = folder + "/.People.new";
  const std::string victim = platform::ZunRoot() + "/victim";
  const std::string victim_text = "the victim's own\n";
  const std::string before = "a=1\r\nb=2\r\n";

  struct Plant {
    const char* name;
    std::function<void()> make;
  };
  const Plant plants[] = {
      {"a link as the new file", [&] { fs::create_symlink(victim, fresh); }},
      {"a dangling link as the new file", [&] { fs::create_symlink(victim + ".missing", fresh); }},
      {"a hard link as the new file", [&] { fs::create_hard_link(victim, fresh); }},
      {"a pipe as the new file", [&] { ASSERT_EQ(mkfifo(fresh.c_str(), 0666), 0); }},
      {"a folder as the new file", [&] { fs::create_directory(fresh); }},
  };
  int through_links = 0, signalled = 0;
  for (const Plant& plant : plants) {
    fs::remove_all(fresh);
    testenv::WriteHostFile(victim, victim_text);
    WriteFile(kBank, before);
    Data::ClearCaches();
    plant.make();
    // A rewrite (a longer value) and the creation of a databank, each in a process of its own.
    int status = WaitNoHang(child::Fork([] {
      bool rewritten = Data::SetChecked(kBank, "a", "a much longer value").ok();
      _exit(rewritten ? 0 : 1);
    }));
    signalled += EndedBySignal(status);
    // A folder at the new file's name cannot be removed: that rewrite fails, nothing else does.
    const bool folder_planted = std::string(plant.name).find("folder") != std::string::npos;
    EXPECT_EQ(status, folder_planted ? 1 : 0) << plant.name;
    EXPECT_TRUE(IsRegularFile(bank)) << plant.name;
    const std::string after = ReadHost(bank);
    EXPECT_EQ(after, folder_planted ? before : "b=2\r\na=a much longer value\r\n") << plant.name;
    const bool victim_kept =
        testenv::ReadHostFile(victim) == victim_text && !fs::exists(victim + ".missing");
    EXPECT_TRUE(victim_kept) << plant.name;
    through_links += !victim_kept;
  }

  // A databank that is a pipe, a folder or a link to a device: writers and readers end at once,
  // and nothing is written.
  const Plant banks[] = {
      {"a pipe", [&] { ASSERT_EQ(mkfifo(bank.c_str(), 0666), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", bank); }},
      {"a folder", [&] { fs::create_directory(bank); }},
  };
  for (const Plant& plant : banks) {
    fs::remove_all(fresh);
    fs::remove_all(bank);
    Data::ClearCaches();
    plant.make();
    int status = WaitNoHang(child::Fork([] {
      // What is not a regular file is no databank: every write to it fails, a read finds
      // nothing, and a removal finds nothing to remove.
      int wrong = 0;
      wrong |= Data::SetChecked(kBank, "a", "1").ok() << 0;           // an append
      wrong |= !Data::SetChecked(kBank, "a", "").ok() << 1;           // a removal
      wrong |= Data::AppendSerialChecked(kBank, "S", "x").ok() << 2;  // a count and an append
      wrong |= Data::EnsureDatabankChecked(kBank).ok() << 3;
      wrong |= !Data::Query(kBank, "a").empty() << 4;
      _exit(wrong);
    }));
    signalled += EndedBySignal(status);
    EXPECT_EQ(status, 0) << plant.name;
    struct stat st;
    ASSERT_EQ(lstat(bank.c_str(), &st), 0) << plant.name;
    EXPECT_FALSE(S_ISREG(st.st_mode)) << plant.name << ": replaced by a databank";
  }
  fs::remove_all(bank);
  std::cout << std::size(plants) << " things planted as the new file, " << std::size(banks)
            << " as the databank: " << through_links << " writes through a planted link, "
            << signalled << " programs killed by a signal or hung\n";
  EXPECT_EQ(through_links, 0);
  EXPECT_EQ(signalled, 0);
}

// A ZUN root that others can write: the control files go to a private folder inside it, links
// planted at their names in the root are never followed, and the log says so.
TEST(HostileFiles, ControlFilesLeaveARootThatOthersCanWrite) {
  const std::string shared = platform::ZunRoot() + "/shared";
  const std::string victim = platform::ZunRoot() + "/victim";
  const std::string victim_text = "the victim's own\n";
  testenv::WriteHostFile(victim, victim_text);
  fs::create_directories(shared + "/c/Program");
  fs::create_directories(shared + "/c/Temp");
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  fs::create_symlink(victim, shared + "/.writers.generations");
  fs::create_symlink(victim, shared + "/.writers.lock");
  // The other root is taken up in a process of its own, as a program started there would.
  int status = WaitNoHang(child::Fork([&] {
    setenv("ZUN_ROOT", shared.c_str(), 1);
    Data::InitDatabankAccess();
    Data::StartDatabankLog(false);
    Data::InitDatabankAccess();  // again, into the log
    int wrong = 0;
    for (int i = 0; i < 20; ++i)
      wrong += !Data::SetChecked(kBank, "k" + std::to_string(i), "v").ok();
    wrong += !Data::SetChecked(kBank, "k1", "a longer value").ok();
    wrong += Data::Query(kBank, "k1") != "a longer value";
    _exit(wrong);
  }));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testenv::ReadHostFile(victim), victim_text);
  const std::string own = shared + "/zun-" + std::to_string(geteuid());
  struct stat st;
  ASSERT_EQ(lstat(own.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(IsRegularFile(own + "/.writers.lock"));
  EXPECT_TRUE(IsRegularFile(own + "/.writers.generations"));
  const std::string log = testenv::ReadHostFile(shared + "/c/Program/Database_IO.log");
  EXPECT_NE(log.find("Control folder [" + shared + "] can be written by others; using [" + own +
                     "] instead"),
            std::string::npos)
      << log;
}

// Two databanks of one file name in two folders, named with forward slashes and rewritten at
// once: each rewrite's new file lies beside its own databank, and each keeps its own content.
TEST(HostileFiles, NamesWithForwardSlashesKeepEachDatabankInItsFolder) {
  Data::InitDatabankAccess();
  fs::create_directories(HostOf("C:\\A"));
  fs::create_directories(HostOf("C:\\X"));
  const std::string banks[] = {"C:/A/B", "C:/X/B"};
  std::string keep;
  for (int i = 0; i < 100; ++i) keep += "keep" + std::to_string(i) + "=value\r\n";
  for (const std::string& bank : banks) WriteFile(bank, keep);
  const int kRewrites = 200;
  std::vector<int> pids;
  for (const std::string& bank : banks) {
    pids.push_back(child::Fork([&, bank] {
      testenv::WaitFor([] { return fs::exists(HostOf("C:\\Temp\\go")); });
      int failed = 0;
      // Each value is longer than the room before: every Set is a rewrite.
      for (int i = 1; i <= kRewrites; ++i)
        failed +=
            !Data::SetChecked(bank, "owner", bank + std::string(static_cast<size_t>(i), '+')).ok();
      _exit(failed == 0 ? 0 : 1);
    }));
  }
  WriteFile("C:\\Temp\\go", "");
  for (int pid : pids) EXPECT_EQ(WaitNoHang(pid), 0);
  int wrong_folder = 0;
  for (const std::string& bank : banks) {
    std::map<std::string, std::string> entries = EntriesOf(ReadFile(bank));
    const bool own =
        entries["owner"] == bank + std::string(kRewrites, '+') && entries.size() == 101;
    EXPECT_TRUE(own) << bank << ": " << entries["owner"];
    wrong_folder += !own;
  }
  EXPECT_FALSE(fs::exists(HostOf("C:\\.B.new")));
  EXPECT_FALSE(fs::exists(HostOf("C:\\A\\.B.new")));
  EXPECT_FALSE(fs::exists(HostOf("C:\\X\\.B.new")));
  // A databank that does not exist yet is made in its own folder too.
  EXPECT_TRUE(Data::EnsureDatabankChecked("C:/A/New").ok());
  EXPECT_TRUE(IsRegularFile(HostOf("C:\\A\\New")));
  EXPECT_FALSE(fs::exists(HostOf("C:\\New")));
  std::cout << "2 rewriters x " << kRewrites << " rewrites of C:/A/B and C:/X/B: " << wrong_folder
            << " databanks written in the wrong folder\n";
}

// A full disk: the ZUN root on a small file system that is then filled. No program dies of a
// page of the write generations that cannot be backed, and every write that needs room fails
// and says so; once there is room again, every write succeeds. Needs a file system of its own
// (a tmpfs, mounted in a mount namespace of the test's child): skipped where that is refused.
TEST(HostileFiles, AFullDiskKillsNoProgram) {
  const std::string mount_point = platform::ZunRoot() + "/small";
  fs::create_directories(mount_point);
  constexpr int kNoMount = 77;
  int status = WaitNoHang(child::Fork([&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
      _exit(kNoMount);
    setenv("ZUN_ROOT", mount_point.c_str(), 1);
    fs::create_directories(mount_point + "/c/Program");
    fs::create_directories(mount_point + "/c/Temp");
    std::string bank;
    for (int i = 0; i < 50; ++i)
      bank += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    WriteFile(kBank, bank);
    // Filled to its last byte before any program maps the write generations.
    {
      std::ofstream filler(mount_point + "/filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (filler.write(block.data(), block.size())) {
      }
    }
    {
      std::ofstream filler(mount_point + "/filler2", std::ios::binary);
      while (filler.put('f')) {
      }
    }
    struct Operation {
      const char* name;
      std::function<int()> run;  // 0: done, 1: failed, as its checked form says
    };
    const Operation operations[] = {
        {"Query", [] { return Data::Query(kBank, "key1") == "value 1" ? 0 : 1; }},
        {"Set in place", [] { return Data::SetChecked(kBank, "key2", "short").ok() ? 0 : 1; }},
        {"Set appending",
         [] { return Data::SetChecked(kBank, "new", std::string(9000, 'n')).ok() ? 0 : 1; }},
        {"Set rewriting",
         [] { return Data::SetChecked(kBank, "key3", std::string(9000, 'r')).ok() ? 0 : 1; }},
        {"EnsureDatabank creating",
         [] { return Data::EnsureDatabankChecked("C:\\Program\\Other").ok() ? 0 : 1; }},
    };
    int wrong = 0;
    for (const Operation& operation : operations) {
      int result = WaitNoHang(child::Fork([&] { _exit(operation.run()); }));
      std::cout << "full disk: " << operation.name << " ended with " << result << std::endl;
      wrong += result != 0 && result != 1;
    }
    // Room again: every write goes through, and nothing earlier was torn.
    fs::remove(mount_point + "/filler");
    fs::remove(mount_point + "/filler2");
    int after = WaitNoHang(child::Fork([] {
      int failed = !Data::SetChecked(kBank, "key2", "after").ok() +
                   !Data::SetChecked(kBank, "key3", std::string(9000, 'r')).ok() +
                   !Data::SetChecked(kBank, "new", "n").ok();
      failed += Data::Query(kBank, "key1") != "value 1";
      _exit(failed);
    }));
    wrong += after != 0;
    _exit(wrong > 0 ? 1 : 0);
  }));
  if (status == kNoMount) GTEST_SKIP() << "no file system of its own can be mounted here";
  EXPECT_EQ(status, 0) << "a program died, hung, or failed with room on the disk";
}

}  // namespace
}  // namespace datatest

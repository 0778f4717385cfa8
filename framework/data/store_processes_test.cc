// Real processes on one databank: several writers at once, readers beside them, and a rewriter
// killed at random moments. Nothing written is lost or doubled, and a reader never misses an
// entry that was always there.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace datatest {
namespace {

// VORRIK_STRESS_SCALE multiplies the work of these tests (README: longer runs).
int Scale() {
  const char* scale = std::getenv("VORRIK_STRESS_SCALE");
  int value = scale != nullptr ? std::atoi(scale) : 1;
  return value > 0 ? value : 1;
}

const char kGo[] = "C:\\Temp\\go";
const int kFixed = 20;  // entries that every writer leaves alone and every reader asks for

std::string Fixed(int i) {
  return "fixed" + std::to_string(i);
}

// The entries of a databank: key -> every value found under it, in file order.
std::map<std::string, std::vector<std::string>> Entries(const std::string& bytes) {
  std::map<std::string, std::vector<std::string>> entries;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    size_t eq = line.find('=');
    if (eq != std::string::npos) entries[line.substr(0, eq)].push_back(line.substr(eq + 1));
    start = end + 2;
  }
  return entries;
}

// One writer: appends, in-place writes, rewrites and removals of its own keys, and appends and
// removals of its own serial list, with a spelling of the databank's name of its own. Writes what
// it expects to find at the end into a file for the test.
void Writer(int id, const std::string& bank, int operations) {
  testenv::WaitFor([] { return Exists(kGo); });
  std::mt19937 random(static_cast<unsigned>(id) * 7919u + 1u);
  const std::string me = "w" + std::to_string(id) + "k";
  const std::string list = std::string("P") + static_cast<char>('a' + id);
  std::map<std::string, std::string> keys;  // expected value of each key; "" when removed
  std::multiset<std::string> members;
  for (int i = 0; i < operations; ++i) {
    std::string key = me + std::to_string(random() % 12);
    std::string value;
    switch (random() % 7) {
      case 0:  // a removal (a rewrite)
        Data::RemoveEntry(bank, key);
        break;
      case 1:  // a longer value: a rewrite when the key exists
      case 2:  // a shorter one: in place when it fits
        value = std::string(1 + random() % 30, static_cast<char>('a' + i % 26));
        Data::Set(bank, key, value);
        break;
      case 3:
      case 4: {
        std::string member = "v" + std::to_string(id) + "_" + std::to_string(i);
        Data::AppendSerial(bank, list, member);
        members.insert(member);
        continue;
      }
      default: {
        if (members.empty()) continue;
        auto it = members.begin();
        std::advance(it, random() % members.size());
        Data::RemoveSerial(bank, list, *it);
        members.erase(it);
        continue;
      }
    }
    keys[key] = value;
  }
  std::ofstream out(platform::HostPath("C:\\Temp\\expect" + std::to_string(id)), std::ios::binary);
  for (const auto& [key, value] : keys) out << "K " << key << "=" << value << "\n";
  for (const std::string& member : members) out << "M " << list << " " << member << "\n";
}

// One reader: asks for the fixed entries again and again; ends with the count of empty answers.
int Reader(const std::string& bank, int reads) {
  testenv::WaitFor([] { return Exists(kGo); });
  int empty = 0;
  for (int i = 0; i < reads; ++i)
    if (Data::Query(bank, Fixed(i % kFixed)).empty()) ++empty;
  return empty;
}

TEST(StoreProcesses, ConcurrentWritersLoseNothingAndReadersMissNothing) {
  const int kWriters = 4;
  const int operations = 250 * Scale();
  // Every spelling of one databank: relative, full, other letter case.
  const std::string spellings[] = {"People", "C:\\Program\\People", "c:\\PROGRAM\\people",
                                   "C:\\Program\\.\\PEOPLE"};
  std::string fixed;
  for (int i = 0; i < kFixed; ++i) fixed += Fixed(i) + "=always " + std::to_string(i) + "\r\n";
  WriteFile(kBank, fixed);
  Data::InitDatabankAccess();
  std::vector<pid_t> writers, readers;
  for (int id = 0; id < kWriters; ++id)
    writers.push_back(child::Fork([&, id] { Writer(id, spellings[id], operations); }));
  for (int r = 0; r < 2; ++r) {
    readers.push_back(
        child::Fork([&, r] { _exit(std::min(Reader(spellings[r], 1500 * Scale()), 255)); }));
  }
  WriteFile(kGo, "");
  for (pid_t pid : writers) ASSERT_EQ(child::Wait(pid), 0);
  for (pid_t pid : readers) EXPECT_EQ(child::Wait(pid), 0) << "empty answers for fixed entries";

  std::map<std::string, std::vector<std::string>> entries = Entries(ReadFile(kBank));
  for (int i = 0; i < kFixed; ++i)
    EXPECT_EQ(entries[Fixed(i)], std::vector<std::string>{"always " + std::to_string(i)});
  int lost = 0;
  for (int id = 0; id < kWriters; ++id) {
    std::ifstream in(platform::HostPath("C:\\Temp\\expect" + std::to_string(id)));
    std::multiset<std::string> members;
    std::string list = std::string("P") + static_cast<char>('a' + id);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("K ", 0) == 0) {
        std::string key = line.substr(2, line.find('=') - 2);
        std::string value = line.substr(line.find('=') + 1);
        std::vector<std::string> found = entries[key];
        // A value shorter than the room of the line it was written into is padded with spaces.
        for (std::string& text : found) text.erase(text.find_last_not_of(' ') + 1);
        std::vector<std::string> expected;
        if (!value.empty()) expected.push_back(value);
        EXPECT_EQ(found, expected) << key;
        lost += found != expected;
      } else {
        members.insert(line.substr(line.find(' ', 2) + 1));
      }
    }
    // The list is an unbroken run prefix1 ... prefixN holding exactly the expected members.
    std::multiset<std::string> run;
    size_t n = 1;
    for (; entries.count(list + std::to_string(n)) != 0; ++n) {
      ASSERT_EQ(entries[list + std::to_string(n)].size(), 1u) << list << n;
      run.insert(entries[list + std::to_string(n)][0]);
    }
    EXPECT_EQ(run, members) << list;
    size_t listed = 0;
    for (const auto& entry : entries)
      if (entry.first.rfind(list, 0) == 0) ++listed;
    EXPECT_EQ(listed, n - 1) << list << ": members behind a gap";
  }
  EXPECT_EQ(lost, 0);
  std::cout << kWriters << " writers x " << operations << " operations, 2 readers x "
            << 1500 * Scale() << " reads: " << lost << " keys lost or doubled\n";
}

TEST(StoreProcesses, ARewriterKilledAtAnyMomentLeavesTheOldContentOrTheNew) {
  const int kKeys = 50000;
  std::string bytes;
  for (int i = 0; i < kKeys; ++i)
    bytes += "key" + std::to_string(i) + "=old" + std::to_string(i) + "\r\n";
  WriteFile(kBank, bytes);
  Data::InitDatabankAccess();
  std::mt19937 random(12345);
  const int kills = 25 * Scale();
  int damaged = 0;
  for (int round = 0; round < kills; ++round) {
    const std::string started = "C:\\Temp\\started";
    std::filesystem::remove(platform::HostPath(started));
    pid_t pid = child::Fork([&] {
      WriteFile(started, "");
      // Each value is longer than the room of its line: every Set is a rewrite of the whole file.
      for (int i = 0;; ++i)
        Data::Set(kBank, "key" + std::to_string((round * 977 + i * 131) % kKeys),
                  "new value " + std::to_string(round) + "/" + std::to_string(i));
    });
    ASSERT_TRUE(testenv::WaitFor([&] { return Exists(started); }));
    usleep(static_cast<useconds_t>(random() % 60000));
    child::Kill(pid);

    std::map<std::string, std::vector<std::string>> entries = Entries(ReadFile(kBank));
    int bad = 0;
    for (int i = 0; i < kKeys; ++i) {
      const std::vector<std::string>& values = entries["key" + std::to_string(i)];
      bool ok = values.size() == 1 &&
                (values[0] == "old" + std::to_string(i) || values[0].rfind("new value ", 0) == 0);
      bad += !ok;
    }
    EXPECT_EQ(bad, 0) << "round " << round;
    EXPECT_EQ(entries.size(), static_cast<size_t>(kKeys)) << "round " << round;
    damaged += bad != 0;
  }
  // The next writer goes on as if nothing had happened, and leaves no file behind.
  Data::Set(kBank, "key1", "after the kills");
  EXPECT_EQ(Data::Query(kBank, "key1"), "after the kills");
  EXPECT_FALSE(Exists("C:\\Program\\.People.new"));
  std::cout << kills << " kills of a rewriter of " << kKeys << " keys: " << damaged
            << " databanks damaged\n";
}

}  // namespace
}  // namespace datatest

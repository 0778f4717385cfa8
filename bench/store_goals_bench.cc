// The store's operations where databanks grow, each beside the floor it is held to, measured in
// turns within one run so that both sides meet the same machine. "Cold" means that another hand
// changed the databank just before (its modification time moves on, outside the timed part): the
// program's caches and key index no longer describe the file and the operation reads it afresh.
// Each round prints one ratio per line; the summary gives every ratio's median and spread.
//
//   letters   cold Query of an absent letters-only key / of an absent digits key   (100,000 lines)
//   append    cold Set of a new key / cold Query of an absent key + open, append, close
//   in place  cold Set written in place / open, read, memmem to the key, pwrite, close
//   first     first Query of the key on line 1, 1,000,000 lines / the same on 100 lines
//   rewrite   Set that rewrites the databank / read into a reused buffer + temp file + rename
//   synced    the same Set / the same floor with the syncs the store makes for a power cut: the
//             temp file's fsync before the rename, its folder's after
//   memory    the program's memory for a databank's built index / the file's size
//
//   store_goals_bench [rounds [goal]]   5 rounds by default; a goal's name measures that one alone
#include <fcntl.h>
#include <malloc.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "framework/data/data.h"
#include "framework/platform/paths.h"
#include "tests/support/temp_root.h"

namespace {

using bench::Clock;

const char kBank[] = "C:\\Bench\\Bank";
const char kSmallBank[] = "C:\\Bench\\Small";

// A databank of n lines "keyI=value I", I from 1; returns its host path.
std::string MakeBank(const char* name, int lines) {
  std::string host = platform::HostPath(name);
  std::string bytes;
  for (int i = 1; i <= lines; ++i)
    bytes += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
  FILE* out = fopen(host.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), out);
  fclose(out);
  Data::ClearCaches();
  return host;
}

// Another hand touches the file: its modification time moves on by a microsecond.
void Touch(const std::string& host) {
  static int64_t nanoseconds = 1'000'000'000'000'000'000;
  nanoseconds += 1000;
  struct timespec times[2] = {{0, UTIME_OMIT},
                              {static_cast<time_t>(nanoseconds / 1'000'000'000),
                               static_cast<long>(nanoseconds % 1'000'000'000)}};
  utimensat(AT_FDCWD, host.c_str(), times, 0);
}

struct Row {
  std::string goal;
  double ours = 0;
  double floor = 0;
};

// Runs `ours` and `floor` in turns, `turns` times each, each after an untimed `before`, and keeps
// the median seconds of each: a turn that other work on the machine interrupts does not count,
// and both sides meet the same moments of the machine.
void Measure(Row* row, int turns, const std::function<void()>& before,
             const std::function<void()>& ours, const std::function<void()>& floor) {
  std::vector<double> our_times, floor_times;
  auto timed = [&](const std::function<void()>& op, std::vector<double>* times) {
    before();
    Clock::time_point start = Clock::now();
    op();
    times->push_back(bench::Seconds(start));
  };
  for (int turn = 0; turn < turns; ++turn) {
    timed(ours, &our_times);
    timed(floor, &floor_times);
  }
  row->ours = bench::Percentile(our_times, 0.5);
  row->floor = bench::Percentile(floor_times, 0.5);
}

// A letters-only key for turn i, unlike every key of the databank.
std::string LettersKey(int64_t i) {
  std::string key = "newentry";
  do {
    key += static_cast<char>('a' + i % 26);
    i /= 26;
  } while (i > 0);
  return key;
}

// The floor's read of a whole file into a buffer that keeps its room.
void ReadInto(int fd, std::string* buffer) {
  struct stat st;
  fstat(fd, &st);
  if (buffer->size() < static_cast<size_t>(st.st_size)) buffer->resize(st.st_size);
  ssize_t got = read(fd, buffer->data(), static_cast<size_t>(st.st_size));
  buffer->resize(got < 0 ? 0 : static_cast<size_t>(got));
}

void Print(const Row& row) {
  const char* unit = row.goal == "memory" ? "MB" : "us";
  const double scale = row.goal == "memory" ? 1 : 1e6;
  printf("  %-9s %10.1f %s  %10.1f %s  %6.2fx\n", row.goal.c_str(), row.ours * scale, unit,
         row.floor * scale, unit, row.ours / row.floor);
  fflush(stdout);
}

Row Letters(int turns) {
  std::string host = MakeBank(kBank, 100000);
  Row row{"letters"};
  auto cold = [&] { Touch(host); };
  Measure(
      &row, turns, cold, [] { Data::Query(kBank, "nosuchentry"); },
      [] { Data::Query(kBank, "key0000000"); });
  return row;
}

Row Append(int turns) {
  std::string host = MakeBank(kBank, 100000);
  Row row{"append"};
  int64_t turn = 0;
  auto cold = [&] { Touch(host); };
  Measure(
      &row, turns, cold, [&] { Data::Set(kBank, LettersKey(turn++), "value"); },
      [&] {
        Data::Query(kBank, LettersKey(turn++));
        int fd = open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (write(fd, "floorkey=value\r\n", 16) != 16) perror("append");
        close(fd);
      });
  return row;
}

Row InPlace(int turns) {
  std::string host = MakeBank(kBank, 100000);
  Row row{"in place"};
  const char* values[2] = {"value A", "value B"};
  int turn = 0;
  auto cold = [&] { Touch(host); };
  std::string buffer;
  const std::string needle = "\nkey50000=";
  Measure(
      &row, turns, cold, [&] { Data::Set(kBank, "key50000", values[turn++ & 1]); },
      [&] {
        int fd = open(host.c_str(), O_RDWR | O_CLOEXEC);
        ReadInto(fd, &buffer);
        const void* hit = memmem(buffer.data(), buffer.size(), needle.data(), needle.size());
        off_t at =
            static_cast<const char*>(hit) - buffer.data() + static_cast<off_t>(needle.size());
        if (pwrite(fd, values[turn++ & 1], 7, at) != 7) perror("pwrite");
        close(fd);
      });
  return row;
}

Row First(int turns) {
  MakeBank(kBank, 1000000);
  MakeBank(kSmallBank, 100);
  Row row{"first"};
  auto fresh = [] { Data::ClearCaches(); };
  Measure(
      &row, turns, fresh, [] { Data::Query(kBank, "key1"); },
      [] { Data::Query(kSmallBank, "key1"); });
  return row;
}

// `synced`: the floor syncs as the store's replace does, so that the two sides promise the same
// across a power cut; without, it is the bare floor.
Row Rewrite(int turns, bool synced) {
  MakeBank(kBank, 100000);
  // The floor works on a copy of its own: its rename would otherwise replace the databank under
  // the store's index.
  const std::string copy = MakeBank(kSmallBank, 100000);
  Row row{synced ? "synced" : "rewrite"};
  const std::string folder = std::filesystem::path(copy).parent_path().string();
  int64_t turn = 0;
  std::string buffer;
  const std::string temp = copy + ".new";
  // Each value is longer than its line's room: the whole databank is written anew.
  Measure(
      &row, turns, [] {},
      [&] {
        ++turn;
        Data::Set(kBank, "key" + std::to_string(1 + (turn * 7919) % 100000),
                  "a longer value " + std::to_string(turn));
      },
      [&] {
        int fd = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        ReadInto(fd, &buffer);
        close(fd);
        int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (write(out, buffer.data(), buffer.size()) < 0) perror("write");
        if (synced && fsync(out) != 0) perror("fsync");
        close(out);
        rename(temp.c_str(), copy.c_str());
        if (synced) {
          int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          if (fsync(folder_fd) != 0) perror("fsync");
          close(folder_fd);
        }
      });
  return row;
}

// Not a time: the bytes the program holds for the databank's built index, against its file's.
Row Memory() {
  std::string host = MakeBank(kBank, 100000);
  Row row{"memory"};
  Data::ClearCaches();
  // Small blocks come from the heap, large ones are mapped on their own.
  auto held = [] {
    struct mallinfo2 now = mallinfo2();
    return now.uordblks + now.hblkhd;
  };
  size_t before = held();
  // A databank looked at again is worth its index; keys near its end are beyond its first part.
  for (int look = 0; look < 3; ++look) Data::Query(kBank, "key" + std::to_string(100000 - look));
  size_t after = held();
  struct stat st;
  stat(host.c_str(), &st);
  row.ours = static_cast<double>(after - before) / 1e6;
  row.floor = static_cast<double>(st.st_size) / 1e6;
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const std::string root = testenv::MakeTempRoot("zun-goals", "Bench", "store_goals_bench");
  if (root.empty()) return 1;
  Data::InitDatabankAccess();
  std::map<std::string, std::vector<double>> ratios;
  std::vector<std::string> order;
  for (int round = 1; round <= rounds; ++round) {
    printf("round %d        ours (per op)      floor     ratio\n", round);
    const std::string only = argc > 2 ? argv[2] : "";
    std::vector<std::pair<std::string, std::function<Row()>>> goals = {
        {"letters", [] { return Letters(200); }},
        {"append", [] { return Append(200); }},
        {"in place", [] { return InPlace(200); }},
        {"first", [] { return First(200); }},
        {"rewrite", [] { return Rewrite(100, false); }},
        {"synced", [] { return Rewrite(100, true); }},
        {"memory", [] { return Memory(); }}};
    for (const auto& [goal, measure] : goals) {
      if (!only.empty() && goal != only) continue;
      const Row row = measure();
      Print(row);
      if (round == 1) order.push_back(row.goal);
      ratios[row.goal].push_back(row.ours / row.floor);
    }
  }
  printf("\nratio over %d rounds: median [min, max]   (memory: bytes held / file bytes)\n", rounds);
  for (const std::string& goal : order) {
    std::vector<double>& all = ratios[goal];
    std::sort(all.begin(), all.end());
    printf("  %-9s %5.2fx  [%5.2f, %5.2f]\n", goal.c_str(), bench::Percentile(all, 0.5),
           all.front(), all.back());
  }
  testenv::RemoveTempRoot(root);
  return 0;
}

// The start of a zun command beside the sqlite3 command line program doing the same, run in
// turns within one run: `--version`, and a query of one key of a 100-line databank against a
// SELECT of one key of a 100-row table. Each run is timed from the spawn to the end of the wait;
// the processor time (user + system) of each run comes from the wait as well, and is the steadier
// figure on a busy machine. Medians over all runs, with the ratio of each round's medians.
//
//   start_bench [rounds [runs per round]]   (5 and 60 by default)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "framework/platform/paths.h"
#include "tests/support/temp_root.h"

extern char** environ;

namespace {

using bench::Clock;

struct Times {
  double wall = 0;
  double cpu = 0;
};

// Runs the command with its output thrown away; false when it could not run or failed.
bool Run(const std::vector<std::string>& command, Times* times) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Clock::time_point start = Clock::now();
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  times->wall = bench::Seconds(start);
  times->cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Pair {
  std::string name;
  std::vector<std::string> ours;
  std::vector<std::string> theirs;
  std::vector<double> wall_ratios, cpu_ratios;
};

double Median(std::vector<double> samples) {
  return bench::Percentile(std::move(samples), 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 60;
  const std::string root = testenv::MakeTempRoot("zun-start", "Bench", "start_bench");
  if (root.empty()) return 1;

  // The same 100 entries as a databank and as a table.
  const std::string bank = "C:\\Bench\\Bank";
  std::ofstream(platform::HostPath(bank), std::ios::binary) << [] {
    std::string bytes;
    for (int i = 1; i <= 100; ++i)
      bytes += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    return bytes;
  }();
  const std::string database = root + "/bank.sqlite";
  {
    std::ofstream sql(root + "/bank.sql");
    sql << "CREATE TABLE bank(key TEXT PRIMARY KEY COLLATE NOCASE, value TEXT);\nBEGIN;\n";
    for (int i = 1; i <= 100; ++i)
      sql << "INSERT INTO bank VALUES('key" << i << "', 'value " << i << "');\n";
    sql << "COMMIT;\n";
  }
  Times ignored;
  if (!Run({"sqlite3", database, ".read " + root + "/bank.sql"}, &ignored)) {
    std::fprintf(stderr, "start_bench: sqlite3 could not make %s\n", database.c_str());
    return 1;
  }

  std::vector<Pair> pairs(2);
  pairs[0].name = "--version";
  pairs[0].ours = {ZUN_EXE, "--version"};
  pairs[0].theirs = {"sqlite3", "--version"};
  pairs[1].name = "query";
  pairs[1].ours = {ZUN_EXE, "db", "query", bank, "key50"};
  pairs[1].theirs = {"sqlite3", database, "SELECT value FROM bank WHERE key = 'key50'"};
  for (int round = 1; round <= rounds; ++round) {
    for (Pair& pair : pairs) {
      std::vector<double> our_wall, their_wall, our_cpu, their_cpu;
      for (int run = 0; run < runs; ++run) {
        Times ours, theirs;
        if (!Run(pair.ours, &ours) || !Run(pair.theirs, &theirs)) {
          std::fprintf(stderr, "start_bench: %s failed\n", pair.name.c_str());
          return 1;
        }
        our_wall.push_back(ours.wall);
        their_wall.push_back(theirs.wall);
        our_cpu.push_back(ours.cpu);
        their_cpu.push_back(theirs.cpu);
      }
      pair.wall_ratios.push_back(Median(our_wall) / Median(their_wall));
      pair.cpu_ratios.push_back(Median(our_cpu) / Median(their_cpu));
      std::printf(
          "round %d %-10s wall %6.2f ms / %6.2f ms = %5.2fx   cpu %5.2f ms / %5.2f ms = %5.2fx\n",
          round, pair.name.c_str(), Median(our_wall) * 1e3, Median(their_wall) * 1e3,
          pair.wall_ratios.back(), Median(our_cpu) * 1e3, Median(their_cpu) * 1e3,
          pair.cpu_ratios.back());
      std::fflush(stdout);
    }
  }
  std::printf("\nzun / sqlite3 over %d rounds of %d runs: median ratio [min, max]\n", rounds, runs);
  for (Pair& pair : pairs) {
    std::sort(pair.wall_ratios.begin(), pair.wall_ratios.end());
    std::sort(pair.cpu_ratios.begin(), pair.cpu_ratios.end());
    std::printf("  %-10s wall %5.2fx [%5.2f, %5.2f]   cpu %5.2fx [%5.2f, %5.2f]\n",
                pair.name.c_str(), Median(pair.wall_ratios), pair.wall_ratios.front(),
                pair.wall_ratios.back(), Median(pair.cpu_ratios), pair.cpu_ratios.front(),
                pair.cpu_ratios.back());
  }
  testenv::RemoveTempRoot(root);
  return 0;
}

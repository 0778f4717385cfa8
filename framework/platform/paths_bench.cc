// The freshness stamp of a databank is taken at every cache lookup, so mapping a Windows name
// must cost little next to the stat() it leads to.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tests/support/temp_root.h"

namespace {

// A private root with one databank, "C:\Vorrik\People", for every benchmark.
struct Root {
  std::string host;
  Root() {
    host = testenv::MakeTempRoot("zun-bench", "Vorrik", "platform_bench");
    std::ofstream(host + "/c/Vorrik/People", std::ios::binary) << "Player=Ann\r\n";
  }
  ~Root() { testenv::RemoveTempRoot(host); }
};

Root& TheRoot() {
  static Root root;
  return root;
}

void BM_BareStat(benchmark::State& state) {
  std::string path = TheRoot().host + "/c/Vorrik/People";
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(stat(path.c_str(), &st));
}
BENCHMARK(BM_BareStat);

// The stamp of a name as written, in another letter case, and of a missing file.
void BM_FileStamp(benchmark::State& state, const char* name) {
  TheRoot();
  for (auto _ : state) benchmark::DoNotOptimize(platform::GetFileStamp(name));
}
BENCHMARK_CAPTURE(BM_FileStamp, AsWritten, "C:\\Vorrik\\People");
BENCHMARK_CAPTURE(BM_FileStamp, OtherCase, "C:\\VORRIK\\people");
BENCHMARK_CAPTURE(BM_FileStamp, Missing, "C:\\Vorrik\\Nobody");

void BM_HostPath(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) benchmark::DoNotOptimize(platform::HostPath("C:\\Vorrik\\People"));
}
BENCHMARK(BM_HostPath);

}  // namespace

BENCHMARK_MAIN();

// The freshness stamp of a databank is taken at every cache lookup, so mapping a Windows name
// must cost little next to the stat() it leads to.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/platform/files.h"
#include "framework/platform/paths.h"

namespace {

// A private root with one databank, "C:\Vorrik\People", for every benchmark.
struct Root {
  std::string host;
  Root() {
    char folder[] = "/tmp/zun-bench-XXXXXX";
    host = mkdtemp(folder);
    setenv("ZUN_ROOT", host.c_str(), 1);
    std::filesystem::create_directories(host + "/c/Vorrik");
    FILE* file = fopen((host + "/c/Vorrik/People").c_str(), "w");
    fputs("Player=Ann\r\n", file);
    fclose(file);
  }
  ~Root() { std::filesystem::remove_all(host); }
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

void BM_FileStampAsWritten(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) benchmark::DoNotOptimize(platform::GetFileStamp("C:\\Vorrik\\People"));
}
BENCHMARK(BM_FileStampAsWritten);

void BM_FileStampOtherCase(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) benchmark::DoNotOptimize(platform::GetFileStamp("C:\\VORRIK\\people"));
}
BENCHMARK(BM_FileStampOtherCase);

void BM_FileStampMissing(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) benchmark::DoNotOptimize(platform::GetFileStamp("C:\\Vorrik\\Nobody"));
}
BENCHMARK(BM_FileStampMissing);

void BM_HostPath(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) benchmark::DoNotOptimize(platform::HostPath("C:\\Vorrik\\People"));
}
BENCHMARK(BM_HostPath);

}  // namespace

BENCHMARK_MAIN();

// Benchmarks of the databank store, each beside the bare operation it is measured against:
// a read-cache hit against one stat() of the file, a Query that reads to line L against a plain
// getline scan to line L, and the three ways of Set on N-line files.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"

namespace {

const char kBank[] = "C:\\Bench\\Bank";

// A databank of n lines "keyI=value I", I from 1; returns its host path.
std::string MakeBank(int lines) {
  std::string host = platform::HostPath(kBank);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= lines; ++i) out << "key" << i << "=value " << i << "\r\n";
  return host;
}

// The last bytes of a host file.
std::string Tail(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.size() > 200 ? bytes.substr(bytes.size() - 200) : bytes;
}

std::string Key(int line) {
  return "key" + std::to_string(line);
}

void BM_QueryReadCacheHit(benchmark::State& state) {
  MakeBank(100);
  Data::ClearCaches();
  Data::Query(kBank, "key50");
  for (auto _ : state) benchmark::DoNotOptimize(Data::Query(kBank, "key50"));
}
BENCHMARK(BM_QueryReadCacheHit);

void BM_BareStat(benchmark::State& state) {
  std::string host = MakeBank(100);
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(stat(host.c_str(), &st));
}
BENCHMARK(BM_BareStat);

// The platform's stamp of the file: the stat() and the mapping of the Windows name.
void BM_PlatformFileStamp(benchmark::State& state) {
  MakeBank(100);
  for (auto _ : state) benchmark::DoNotOptimize(platform::GetFileStamp(kBank));
}
BENCHMARK(BM_PlatformFileStamp);

// Args: lines in the file, line of the key.
void BM_QueryReadsToLine(benchmark::State& state) {
  MakeBank(static_cast<int>(state.range(0)));
  std::string key = Key(static_cast<int>(state.range(1)));
  Data::SetCachingOff(true);
  for (auto _ : state) benchmark::DoNotOptimize(Data::Query(kBank, key));
  Data::SetCachingOff(false);
}
BENCHMARK(BM_QueryReadsToLine)->Args({100, 50})->Args({1000, 500})->Args({1000, 1000});

void BM_GetlineScanToLine(benchmark::State& state) {
  std::string host = MakeBank(static_cast<int>(state.range(0)));
  int wanted = static_cast<int>(state.range(1));
  for (auto _ : state) {
    std::ifstream in(host, std::ios::binary);
    std::string line;
    for (int i = 0; i < wanted && std::getline(in, line); ++i) {
    }
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_GetlineScanToLine)->Args({100, 50})->Args({1000, 500})->Args({1000, 1000});

// Set of a value of the same length as the old one: written in place.
void BM_SetInPlace(benchmark::State& state) {
  int lines = static_cast<int>(state.range(0));
  MakeBank(lines);
  std::string key = Key(lines / 2);
  std::string values[2] = {"value A", "value B"};
  int turn = 0;
  for (auto _ : state) Data::Set(kBank, key, values[turn++ & 1]);
}
BENCHMARK(BM_SetInPlace)->Arg(100)->Arg(1000);

// Set of a new key: appended after a scan of the whole file.
void BM_SetAppending(benchmark::State& state) {
  int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    MakeBank(lines);
    state.ResumeTiming();
    Data::Set(kBank, "new key", "new value");
  }
  // The file ends with the new entry: the append really ran.
  std::string bytes = Tail(platform::HostPath(kBank));
  if (!bytes.ends_with("new key=new value\r\n")) state.SkipWithError("no entry appended");
}
BENCHMARK(BM_SetAppending)->Arg(100)->Arg(1000);

// Set of a longer value: the standard method rewrites the file through its swap file.
void BM_SetStandardMethod(benchmark::State& state) {
  int lines = static_cast<int>(state.range(0));
  std::string key = Key(lines / 2);
  for (auto _ : state) {
    state.PauseTiming();
    MakeBank(lines);
    state.ResumeTiming();
    Data::Set(kBank, key, "a value longer than the room it had");
  }
  // The key's line moved to the end: the rewrite really ran.
  std::string bytes = Tail(platform::HostPath(kBank));
  if (!bytes.ends_with(key + "=a value longer than the room it had\r\n"))
    state.SkipWithError("no rewrite");
}
BENCHMARK(BM_SetStandardMethod)->Arg(100)->Arg(1000);

}  // namespace

// Benchmarks of the running test: IsRunning of a program that runs (the entry read and its
// running lock probed) against the bare read of the entry, and the probe of the lock alone.
#include <string>

#include <benchmark/benchmark.h>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/platform/files.h"
#include "framework/platform/program_lock.h"
#include "framework/status/status.h"
#include "tests/support/temp_root.h"

namespace {

const char kStatus[] = "C:\\Temp\\STATUS";

// "Vorrik" registered and held by this process, as a running main menu holds it.
void RegisterVorrik() {
  STATUS::RegisterApplication("Vorrik");
  Data::Query(kStatus, "Vorrik running");
}

void BM_QueryRunningEntry(benchmark::State& state) {
  RegisterVorrik();
  for (auto _ : state) benchmark::DoNotOptimize(Data::Query(kStatus, "Vorrik running"));
}
BENCHMARK(BM_QueryRunningEntry);

void BM_IsRunningOfARunningProgram(benchmark::State& state) {
  RegisterVorrik();
  for (auto _ : state) benchmark::DoNotOptimize(STATUS::IsRunning("Vorrik"));
}
BENCHMARK(BM_IsRunningOfARunningProgram);

void BM_ProbeProgramLock(benchmark::State& state) {
  RegisterVorrik();
  const std::string lock = std::string(kStatus) + ".VORRIK.lock";
  if (platform::ProbeProgramLock(lock) != platform::LockHolder::kLive)
    state.SkipWithError("not the lock file of the registration");
  for (auto _ : state) benchmark::DoNotOptimize(platform::ProbeProgramLock(lock));
}
BENCHMARK(BM_ProbeProgramLock);

}  // namespace

int main(int argc, char** argv) {
  // The benchmark's STATUS databank lives in a temporary ZUN_ROOT of its own.
  const std::string root = testenv::MakeTempRoot("zun-bench", "Bench", "status_bench");
  if (root.empty()) return 1;
  Data::Set(Data::master::kDatabank, Data::master::kStatus, kStatus);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  testenv::RemoveTempRoot(root);
  return 0;
}

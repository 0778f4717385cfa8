// Queue operations against their floor: WriteEntry against one bare append of the same bytes, and
// ReadTopEntry with DeleteTopEntry against one rename plus copy of the same queue file, on queues
// of 1, 100 and 10,000 entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"

namespace {

constexpr char kQueue[] = "C:\\Bench\\q.POF";
constexpr char kSwap[] = "C:\\Temp\\bench.TMP";
const std::string kText = "SET SOURCE = 10.0.0.7\r\nDO Vorrik City: End turn";
// What WriteEntry appends: its header line and the text.
const std::string kEntry =
    "--- Entry by CFP Default on 12-12-2026 21:40:00.453125\r\n" + kText + "\r\n";

// A queue file of n entries, written in one go.
void MakeQueue(int64_t n) {
  platform::DeleteFile(kQueue);
  std::string bytes;
  for (int64_t i = 0; i < n; ++i) bytes += kEntry;
  int file = platform::OpenFile(kQueue, platform::OpenMode::kOutput);
  platform::WriteText(file, bytes);
  platform::CloseFile(file);
}

void BM_WriteEntry(benchmark::State& state) {
  MakeQueue(state.range(0));
  for (auto _ : state) File::WriteEntry(kQueue, kText);
}

void BM_BareAppend(benchmark::State& state) {
  MakeQueue(state.range(0));
  for (auto _ : state) {
    int file = platform::OpenFile(kQueue, platform::OpenMode::kAppend);
    platform::WriteText(file, kEntry);
    platform::CloseFile(file);
  }
}

// Reads and removes the top entry; one entry is appended untimed so the queue keeps its length.
void BM_ReadAndDeleteTopEntry(benchmark::State& state) {
  MakeQueue(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(File::ReadTopEntry(kQueue));
    File::DeleteTopEntry(kQueue);
    state.PauseTiming();
    File::WriteEntry(kQueue, kText);
    state.ResumeTiming();
  }
}

// The floor of a removal: the queue file renamed to a swap file, copied back line by line,
// and the swap file deleted.
void BM_BareRenameAndCopy(benchmark::State& state) {
  MakeQueue(state.range(0));
  for (auto _ : state) {
    platform::MoveFile(kQueue, kSwap);
    int in = platform::OpenFile(kSwap, platform::OpenMode::kInput);
    int out = platform::OpenFile(kQueue, platform::OpenMode::kAppend);
    std::string line;
    while (platform::ReadLine(in, &line)) platform::WriteText(out, line + "\r\n");
    platform::CloseFile(out);
    platform::CloseFile(in);
    platform::DeleteFile(kSwap);
  }
}

BENCHMARK(BM_WriteEntry)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_BareAppend)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_ReadAndDeleteTopEntry)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_BareRenameAndCopy)->Arg(1)->Arg(100)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  char root_template[] = "/tmp/zun-bench-XXXXXX";
  if (mkdtemp(root_template) == nullptr) return 1;
  std::string root = root_template;
  std::filesystem::create_directories(root + "/c/Temp");
  std::filesystem::create_directories(root + "/c/Bench");
  std::filesystem::create_directories(root + "/c/Program");
  setenv("ZUN_ROOT", root.c_str(), 1);
  setenv("TEMP", (root + "/c/Temp").c_str(), 1);
  unsetenv("ZUN");
  unsetenv("TMP");
  platform::SetProgramForTesting("C:\\Program", "file_bench");

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}

// Message delivery through a running ZunRouter: the time from SendMessage to the entry standing in
// the addressee's queue, and the router's throughput over a backlog of 10,000 queued messages,
// each with the router waking on file changes and with the same router polling only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tests/support/temp_root.h"
#include "tools/router/test_processes.h"

namespace {

constexpr char kInput[] = "C:\\Temp\\in.POF";
constexpr char kTarget[] = "C:\\Bench\\target.POF";

std::string g_root;
std::string g_router;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Pause() {
  std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// Starts the router and waits until it routes; -1 when it does not come up.
int StartRouter(bool poll_only) {
  const std::string out = g_root + "/router.out";
  std::filesystem::remove(out);
  std::vector<std::string> argv = {g_router};
  if (poll_only) argv.push_back("--poll-only");
  const int pid = testproc::Start(argv, out);
  for (int waited = 0; waited < 10000; ++waited) {
    if (ReadFile(out).find("routing messages") != std::string::npos) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  testproc::Stop(pid);
  return -1;
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()));
  return samples[index];
}

// Arg 0: the router wakes on changes; 1: it only polls (every 1000 ms).
void BM_SendToQueue(benchmark::State& state) {
  const bool poll_only = state.range(0) == 1;
  const int router = StartRouter(poll_only);
  if (router < 0) {
    state.SkipWithError("router did not start");
    return;
  }
  std::vector<double> latencies_ms;
  int n = 0;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> arrival_ms(0, 999);
  for (auto _ : state) {
    platform::DeleteFile(kTarget);
    // A polling router would otherwise see every message just after its last poll; messages
    // that arrive at random moments show its real wait.
    if (poll_only) std::this_thread::sleep_for(std::chrono::milliseconds(arrival_ms(random)));
    const int64_t before = std::max<int64_t>(0, platform::FileLength(kTarget));
    const auto start = std::chrono::steady_clock::now();
    std::string source;
    IO::SendMessage(source, "", "Bench Target: message " + std::to_string(++n));
    while (platform::FileLength(kTarget) <= before) Pause();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    latencies_ms.push_back(took.count() * 1000);
  }
  testproc::Stop(router);
  state.counters["median_ms"] = Percentile(latencies_ms, 0.5);
  state.counters["p99_ms"] = Percentile(latencies_ms, 0.99);
}
BENCHMARK(BM_SendToQueue)->Arg(0)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendToQueue)->Arg(1)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg as above; 10,000 messages wait in the input queue when the router starts. The time runs
// from the router's start to its input queue standing empty.
void BM_Backlog10000(benchmark::State& state) {
  const bool poll_only = state.range(0) == 1;
  constexpr int kMessages = 10000;
  for (auto _ : state) {
    platform::DeleteFile(kTarget);
    platform::DeleteFile(kInput);
    for (int i = 0; i < kMessages; ++i) {
      File::WriteEntry(kInput,
                       "SET SOURCE = 10.0.0.7\r\nDO Bench Target: message " + std::to_string(i));
    }
    const auto start = std::chrono::steady_clock::now();
    const int router = StartRouter(poll_only);
    if (router < 0) {
      state.SkipWithError("router did not start");
      break;
    }
    // The queue is missing for a moment while each entry is removed; 0 means it stands empty.
    while (platform::FileLength(kInput) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    testproc::Stop(router);
    const std::string target = ReadFile(platform::HostPath(kTarget));
    int delivered = 0;
    for (size_t at = target.find("--- "); at != std::string::npos;
         at = target.find("--- ", at + 1)) {
      ++delivered;
    }
    state.counters["delivered"] = delivered;
    if (delivered != kMessages) {
      state.SkipWithError("not every message was delivered");
      break;
    }
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Backlog10000)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  g_root = testenv::MakeTempRoot("zun-bench", "Program", "io_bench");
  if (g_root.empty()) return 1;
  std::filesystem::create_directories(g_root + "/c/Bench");
  // A copy in the bench root keeps the router's log and registration there.
  g_router = testproc::Install(ROUTER_EXE, g_root + "/c/Tools");
  Data::Set("C:\\FileLoc", "ZUNC PO Input", kInput);
  Data::Set("C:\\FileLoc", "Bench Target interface", kTarget);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  testenv::RemoveTempRoot(g_root);
  return 0;
}

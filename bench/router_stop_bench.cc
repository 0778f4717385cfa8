// How long a running ZunRouter takes to end after SIGTERM: from the signal until the process has
// ended and been reaped, for an idle router (waiting for its folder, with a long poll interval
// so that no timer ends its wait) and for one in the middle of a stream of messages. A plain
// program that prints a table; each case runs 30 times.
//
//   router_stop_bench
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"

namespace {

using bench::Clock;

constexpr int kRounds = 30;
constexpr char kInput[] = "C:\\Temp\\in.POF";
constexpr char kTarget[] = "C:\\Bench\\one.POF";

std::string g_root;

// Starts the router and waits until it routes; -1 when it did not start.
int StartRouter(const std::string& router) {
  const std::string out = g_root + "/router.out";
  const int pid = child::Start({router, "--log-file-only", "--poll-ms", "3600000"}, "", out);
  for (int waited = 0; waited < 10000; ++waited) {
    if (bench::ReadFile(out).find("routing messages") != std::string::npos) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  child::Stop(pid);
  return -1;
}

// Milliseconds from SIGTERM until the router has ended; -1 when it did not end cleanly.
double StopTime(int pid) {
  const Clock::time_point start = Clock::now();
  child::Signal(pid, SIGTERM);
  int status = -1;
  while (!child::HasEnded(pid, &status)) std::this_thread::sleep_for(std::chrono::microseconds(20));
  const double took = bench::Seconds(start) * 1000;
  return status == 0 ? took : -1;
}

void Report(const char* name, const std::vector<double>& samples) {
  std::printf("%-34s %8.2f %8.2f %8.2f\n", name, bench::Percentile(samples, 0.5),
              bench::Percentile(samples, 0.9), bench::Percentile(samples, 1.0));
}

}  // namespace

int main() {
  g_root = testenv::MakeTempRoot("zun-bench", "Program", "router_stop_bench");
  if (g_root.empty()) return 1;
  const std::string router = child::Install(ROUTER_EXE, g_root + "/c/Tools");
  platform::CreateFolder("C:\\Bench");
  Data::Set(Data::master::kDatabank, Data::master::kRouterInput, kInput);
  Data::Set(Data::master::kDatabank, Data::master::InterfaceKey("Bench One"), kTarget);
  std::vector<double> idle, busy;
  for (int round = 0; round < kRounds; ++round) {
    int pid = StartRouter(router);
    if (pid < 0) return 1;
    // Idle: the router has been waiting for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    idle.push_back(StopTime(pid));
    // Busy: a writer keeps sending while the router routes.
    pid = StartRouter(router);
    if (pid < 0) return 1;
    for (int i = 0; i < 2000; ++i) {
      File::WriteEntry(kInput,
                       "SET SOURCE = 10.0.0.7\r\nDO Bench One: message " + std::to_string(i));
    }
    busy.push_back(StopTime(pid));
  }
  std::printf("ZunRouter's end after SIGTERM, milliseconds (%d rounds)\n", kRounds);
  std::printf("%-34s %8s %8s %8s\n", "", "median", "p90", "max");
  Report("idle, waiting for its folder", idle);
  Report("busy, 2,000 messages arriving", busy);
  testenv::RemoveTempRoot(g_root);
  return 0;
}

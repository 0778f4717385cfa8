// Many computers on one broker, side by side in one run on this computer: N routers, each with
// its own ZUN root and Local ID (PC1 ... PCN), joined to one real mosquitto broker (started here
// on 127.0.0.1 with a free port and the configuration that scripts/broker writes for a game),
// against N bare libmosquitto clients (QoS 1, the router's client settings) on the same broker.
// For N = 2, 8 and 32:
//
// - ring traffic: each computer sends M messages to the next one (PCN to PC1), all at once, once
//   the routers' start is over (every router has noted every computer online, and they have gone
//   quiet); the time until every message stands in its addressee's queue (throughput), and the
//   processor time per message of the routers together (and of the broker) against that of the
//   bare clients;
// - idle: the processor time of the N routers together, doing nothing, over five seconds, as a
//   share of one core.
//
//   ring_bench [--messages M] [--computers N] [--rounds R]
//     M: messages each computer sends (default 500); N: only this many computers (default 2, 8
//     and 32 in turn); R: rounds of each size, each with new routers (default 1), and then the
//     ratios' median [min, max]
//
// The routers' figures vary from round to round far more than the bare clients': they follow how
// many separate reads of the socket bring the messages, as each such read costs the receiving
// router two syncs. On a two-core machine at N = 32, six rounds made 2,700 to 11,800 fdatasync
// calls (perf stat), and their processor time per message went from 1.27x to 3.05x the bare
// clients'. One round shows little.
#include <mosquitto.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_computer.h"
#include "bench/bench_figures.h"
#include "bench/mqtt_client.h"
#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"
#include "tools/router/test_broker.h"

namespace {

using bench::Clock;
using bench::EntryCounter;
using bench::ProcessorSeconds;
using bench::ReadFile;
using bench::Seconds;

constexpr int kMostComputers = 32;
constexpr int kIdleSeconds = 5;

std::string g_root;

// One computer: its ZUN root lies inside the bench's own, as C:\R<N>\PC<i>.
struct Computer : bench::Computer {
  std::string windows;  // its root as the bench names it

  // Hands `count` messages for `to` to this computer's router, as its console would.
  void Send(const std::string& to, int count) const {
    const std::string input = windows + "\\c\\Temp\\ZUN Router.input.POF";
    for (int i = 0; i < count; ++i) {
      std::string source = id;
      File::WriteEntry(input, File::AddSourceHeader(
                                  source, "SENDTO [" + to + "] Bench One: m " + std::to_string(i)));
    }
  }
};

double OwnProcessorSeconds() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
  double seconds = -1;   // until the last message arrived; -1 when they did not all arrive
  double processor = 0;  // of the routers or the bare clients, seconds
  double broker = 0;     // of the broker, seconds
};

// N routers in a ring, each sending `count` to the next; each round's computers have roots of
// their own.
Figures RouterRing(const testbroker::Broker& broker, int n, int count, int round, double* idle) {
  std::vector<Computer> computers(static_cast<size_t>(n));
  const std::string folder = "R" + std::to_string(n) + "-" + std::to_string(round);
  for (int i = 0; i < n; ++i) {
    Computer& c = computers[static_cast<size_t>(i)];
    c.id = "PC" + std::to_string(i + 1);
    c.windows = "C:\\" + folder + "\\" + c.id;
    c.root = g_root + "/c/" + folder + "/" + c.id;
    if (!c.Make(broker) || !c.StartRouter({"--log-file-only"})) return {};
  }
  const Clock::time_point setup = Clock::now();
  for (const Computer& c : computers) {
    while (!c.Connected()) {
      if (Seconds(setup) > 60) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  auto routers_processor = [&] {
    double sum = 0;
    for (const Computer& c : computers) sum += ProcessorSeconds(c.pid);
    return sum;
  };
  // The start is over once every router has noted every computer online in its presence databank
  // (N x N notes, each a rewrite of that databank) and the routers have gone quiet: the ring
  // measures the routing of messages, not the routers' start.
  auto all_online = [&] {
    for (const Computer& c : computers) {
      const std::string presence = c.windows + "\\c\\Temp\\ZUN Router.computers";
      for (const Computer& other : computers)
        if (Data::Query(presence, other.id) != "online") return false;
    }
    return true;
  };
  while (!all_online()) {
    if (Seconds(setup) > 120) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (double before = routers_processor();;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double now = routers_processor();
    if (now - before < 0.011 || Seconds(setup) > 120) break;  // at most one clock tick
    before = now;
  }
  std::vector<std::unique_ptr<EntryCounter>> arrived;
  for (const Computer& c : computers) arrived.push_back(std::make_unique<EntryCounter>(c.Queue()));
  Figures f;
  const double processor_before = routers_processor();
  const double broker_before = ProcessorSeconds(broker.pid());
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < n; ++i) {
    computers[static_cast<size_t>(i)].Send(computers[static_cast<size_t>((i + 1) % n)].id, count);
  }
  for (;;) {
    int total = 0;
    for (auto& counter : arrived) total += counter->Count();
    if (total >= n * count) {
      f.seconds = Seconds(start);
      break;
    }
    if (Seconds(start) > 600) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The confirmations that follow the last message belong to its cost.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  f.processor = routers_processor() - processor_before;
  f.broker = ProcessorSeconds(broker.pid()) - broker_before;
  const double idle_before = routers_processor();
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  *idle = (routers_processor() - idle_before) / kIdleSeconds;
  for (Computer& c : computers) child::Stop(c.pid);
  return f;
}

// N bare clients in a ring, each publishing `count` to the next.
Figures BareRing(const testbroker::Broker& broker, int n, int count) {
  std::vector<std::unique_ptr<bench::MqttClient>> clients;
  for (int i = 0; i < n; ++i) {
    clients.push_back(std::make_unique<bench::MqttClient>());
    const std::string account = "B" + std::to_string(i + 1);
    if (!bench::Connect(*clients.back(), broker.port(),
                        {.id = account,
                         .clean_session = false,
                         .max_inflight = 100,
                         .no_delay = true,
                         .account = account,
                         .password = testbroker::Broker::Password(account)}) ||
        !bench::Subscribe(*clients.back(), "vorrik/to/" + account + "/from/+")) {
      return {};
    }
  }
  Figures f;
  const double processor_before = OwnProcessorSeconds();
  const double broker_before = ProcessorSeconds(broker.pid());
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < n; ++i) {
    const std::string topic =
        "vorrik/to/B" + std::to_string((i + 1) % n + 1) + "/from/B" + std::to_string(i + 1);
    for (int k = 0; k < count; ++k) {
      bench::Publish(
          *clients[static_cast<size_t>(i)], topic,
          std::to_string(k + 1) + "/" + std::to_string(k) + " Bench One: m " + std::to_string(k));
    }
  }
  bool all = true;
  for (auto& c : clients) {
    all = bench::WaitClient(*c, [&] { return c->received >= count; }) && all;
  }
  if (all) f.seconds = Seconds(start);
  f.processor = OwnProcessorSeconds() - processor_before;
  f.broker = ProcessorSeconds(broker.pid()) - broker_before;
  for (auto& c : clients) bench::Disconnect(*c);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 500;
  int rounds = 1;
  std::vector<int> sizes = {2, 8, 32};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--messages") count = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--computers") {
      sizes = {std::clamp(std::atoi(argv[i + 1]), 2, kMostComputers)};
    }
  }
  g_root = testenv::MakeTempRoot("zun-bench", "Program", "ring_bench");
  if (g_root.empty()) return 1;
  mosquitto_lib_init();
  std::vector<std::string> accounts;
  for (int i = 1; i <= kMostComputers; ++i) {
    accounts.push_back("PC" + std::to_string(i));
    accounts.push_back("B" + std::to_string(i));
  }
  testbroker::Broker broker;
  if (!broker.Configure(g_root + "/broker", accounts, "log_type none\n") || !broker.Start()) {
    std::fprintf(stderr, "ring_bench: the broker did not start (see %s)\n", g_root.c_str());
    return 1;
  }
  std::printf("N computers in a ring on one broker, %d messages from each to the next\n", count);
  std::printf("  %3s  %-8s %10s %11s %14s %12s %10s\n", "N", "who", "seconds", "msg/s",
              "us/msg (CPU)", "broker us/msg", "idle CPU");
  struct Ratios {
    std::vector<double> cpu, throughput, idle;
  };
  std::vector<std::pair<int, Ratios>> spread;
  for (const int n : sizes) {
    spread.push_back({n, {}});
    for (int round = 1; round <= rounds; ++round) {
      double idle = 0;
      const Figures ours = RouterRing(broker, n, count, round, &idle);
      const Figures theirs = BareRing(broker, n, count);
      const double messages = static_cast<double>(n) * count;
      for (const auto& [who, f] : {std::pair{"routers", ours}, std::pair{"bare", theirs}}) {
        if (f.seconds < 0) {
          std::printf("  %3d  %-8s failed\n", n, who);
          continue;
        }
        std::printf("  %3d  %-8s %10.3f %11.0f %14.1f %12.1f", n, who, f.seconds,
                    messages / f.seconds, f.processor / messages * 1e6, f.broker / messages * 1e6);
        if (std::string(who) == "routers") {
          std::printf(" %9.2f%%\n", idle * 100);
        } else {
          std::printf("\n");
        }
      }
      if (ours.seconds > 0 && theirs.seconds > 0) {
        const double cpu = ours.processor / theirs.processor;
        const double throughput = theirs.seconds / ours.seconds;
        std::printf(
            "  %3d  CPU per message %.2f x the bare clients' (goal at N = 32: 1.5 x or less), "
            "throughput %.2f of theirs (goal: 0.8 or more), idle routers %.2f%% of a core (goal at "
            "N = 32: below 1%%)\n",
            n, cpu, throughput, idle * 100);
        spread.back().second.cpu.push_back(cpu);
        spread.back().second.throughput.push_back(throughput);
        spread.back().second.idle.push_back(idle * 100);
      }
    }
  }
  if (rounds > 1) {
    std::printf("\nOver %d rounds: median [min, max]\n", rounds);
    std::printf("  %3s  %-24s %-24s %s\n", "N", "CPU per message, x bare", "throughput, of bare",
                "idle routers, % of a core");
    for (const auto& [n, r] : spread) {
      if (r.cpu.empty()) continue;
      auto figure = [](const std::vector<double>& v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f [%.2f, %.2f]", bench::Percentile(v, 0.5),
                      *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
        return std::string(text);
      };
      std::printf("  %3d  %-24s %-24s %s\n", n, figure(r.cpu).c_str(), figure(r.throughput).c_str(),
                  figure(r.idle).c_str());
    }
  }
  broker.Stop();
  mosquitto_lib_cleanup();
  testenv::RemoveTempRoot(g_root);
  return 0;
}

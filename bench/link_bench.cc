// Play between computers against the bare broker, side by side in one run on this computer: two
// routers with two ZUN roots stand for the computers PC1 and PC2, joined to one real mosquitto
// broker (started here on 127.0.0.1 with a free port, with the configuration that scripts/broker
// writes for a game), and a bare pair of libmosquitto clients (accounts PC3 and PC4) on the same
// broker.
//
// - latency: SendMessage on PC1 until the entry stands in the addressee's queue on PC2, against a
//   QoS 1 publish until the bare subscriber holds the message, and against the local delivery on
//   PC1 (SendMessage until the entry stands in a queue of PC1); one of each in turn, so that all
//   three meet the same load of the machine. Median and 99th percentile.
// - two-way latency: PC1 sends to PC2 and, once it stands there, PC2 sends back to PC1, until it
//   stands in PC1's queue, against the bare pair doing the same (a QoS 1 publish each way); one
//   of each in turn, and the ratio of the medians. Then the same again on a broker with the same
//   configuration but Nagle's delay left on (no set_tcp_nodelay), to show what the setting does.
// - throughput: 10,000 messages sent on PC1 until all stand in the queue on PC2, against 10,000
//   QoS 1 publishes until the bare subscriber holds them all.
//
//   link_bench [--messages N]     N: the latency rounds (default 1,000)
#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_computer.h"
#include "bench/bench_figures.h"
#include "bench/mqtt_client.h"
#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/io/io.h"
#include "framework/platform/event_loop.h"
#include "framework/platform/files.h"
#include "framework/platform/process.h"
#include "framework/platform/queue_files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"
#include "tools/router/test_broker.h"

namespace {

using bench::Clock;

constexpr int kThroughputMessages = 10000;
// PC2's root lies inside PC1's (the bench's own), so that the bench can watch PC2's queue folder
// by its name on PC1.
constexpr char kRemoteFolder[] = "C:\\PC2\\c\\Bench";
constexpr char kLocalFolder[] = "C:\\Bench";

std::string g_root;

using bench::Percentile;
using bench::ReadFile;
using bench::Seconds;

using bench::EntryCounter;
using bench::ProcessorSeconds;

// ---- the two computers

using bench::Computer;

// Milliseconds from SendMessage until the entry stands in the addressee's queue, on this
// computer ("" for `to`) or on the other one.
double SendLatency(const std::string& to, const std::string& queue, const char* folder, int i) {
  const int64_t before = platform::HostFileLength(queue);
  const Clock::time_point start = Clock::now();
  std::string source;
  IO::SendMessage(source, to, "Bench One: message " + std::to_string(i));
  while (platform::HostFileLength(queue) <= before) platform::WaitForFolderChange(folder, 100);
  return Seconds(start) * 1000;
}

// ---- the bare pair

using bench::MqttClient;

// Connects as an account of the game, with the router's own client settings: MQTT 3.1.1, no
// Nagle delay, up to 100 QoS 1 messages in flight.
bool Connect(MqttClient& c, int port, const std::string& account) {
  return bench::Connect(c, port,
                        {.id = "bench-" + account,
                         .max_inflight = 100,
                         .no_delay = true,
                         .account = account,
                         .password = testbroker::Broker::Password(account)});
}

constexpr char kBareTopic[] = "vorrik/to/PC4/from/PC3";
constexpr char kBareBackTopic[] = "vorrik/to/PC3/from/PC4";
// PC2's router's input queue, as PC1 names it: the bench sends PC2's answers by writing there.
constexpr char kRemoteInput[] = "C:\\PC2\\c\\Temp\\ZUN Router.input.POF";

// Milliseconds from SendMessage on PC1 until the entry stands in PC2's queue and back: PC2's
// answer sent as its console would, into its router's input queue.
double TwoWayLatency(const std::string& remote_queue, const std::string& local_queue, int i) {
  const int64_t there = platform::HostFileLength(remote_queue);
  const int64_t back = platform::HostFileLength(local_queue);
  const Clock::time_point start = Clock::now();
  std::string source;
  IO::SendMessage(source, "PC2", "Bench One: ping " + std::to_string(i));
  while (platform::HostFileLength(remote_queue) <= there)
    platform::WaitForFolderChange(kRemoteFolder, 100);
  std::string pc2 = "PC2";
  File::WriteEntry(kRemoteInput,
                   File::AddSourceHeader(pc2, "SENDTO [PC1] Bench One: pong " + std::to_string(i)));
  while (platform::HostFileLength(local_queue) <= back)
    platform::WaitForFolderChange(kLocalFolder, 100);
  return Seconds(start) * 1000;
}

// The same with the bare pair: a QoS 1 publish each way.
double BareTwoWayLatency(MqttClient& a, MqttClient& b, int i) {
  const int a_before = bench::Received(a);
  const int b_before = bench::Received(b);
  const Clock::time_point start = Clock::now();
  bench::Publish(a, kBareTopic, "1/0 Bench One: ping " + std::to_string(i));
  if (!bench::WaitClient(b, [&] { return b.received > b_before; })) return -1;
  bench::Publish(b, kBareBackTopic, "1/0 Bench One: pong " + std::to_string(i));
  if (!bench::WaitClient(a, [&] { return a.received > a_before; })) return -1;
  return Seconds(start) * 1000;
}

// ---- the report

void PrintLatencyRow(const char* what, const std::vector<double>& milliseconds) {
  std::printf("  %-44s median %7.3f ms  p99 %7.3f ms\n", what, Percentile(milliseconds, 0.5),
              Percentile(milliseconds, 0.99));
}

void PrintThroughputRow(const char* what, int count, double seconds) {
  if (seconds < 0) {
    std::printf("  %-44s %6d  failed\n", what, count);
    return;
  }
  std::printf("  %-44s %6d  %8.3f s  %9.0f msg/s\n", what, count, seconds, count / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1000;
  if (argc > 2 && std::string(argv[1]) == "--messages") rounds = std::max(1, std::atoi(argv[2]));
  g_root = testenv::MakeTempRoot("zun-bench", "Program", "link_bench");
  if (g_root.empty()) return 1;
  mosquitto_lib_init();
  testbroker::Broker broker;
  Computer pc1;
  pc1.id = "PC1";
  pc1.root = g_root;
  Computer pc2;
  pc2.id = "PC2";
  pc2.root = g_root + "/c/PC2";
  if (!broker.Configure(g_root + "/broker", {"PC1", "PC2", "PC3", "PC4"}) || !broker.Start() ||
      !pc1.Make(broker) || !pc2.Make(broker) || !pc1.StartRouter() || !pc2.StartRouter() ||
      !pc1.WaitConnected() || !pc2.WaitConnected()) {
    std::fprintf(stderr, "link_bench: the broker or a router did not start (see %s)\n",
                 g_root.c_str());
    return 1;
  }
  MqttClient publisher, subscriber;
  if (!Connect(subscriber, broker.port(), "PC4") || !Connect(publisher, broker.port(), "PC3")) {
    std::fprintf(stderr, "link_bench: the bare clients did not connect\n");
    return 1;
  }
  bench::Subscribe(subscriber, "vorrik/to/PC4/from/+");
  bench::Subscribe(publisher, "vorrik/to/PC3/from/+");

  // Latency: one of each in turn.
  platform::WaitForFolderChange(kRemoteFolder, 0);  // starts the watches
  platform::WaitForFolderChange(kLocalFolder, 0);
  std::vector<double> remote, local, bare;
  for (int i = 0; i < rounds; ++i) {
    remote.push_back(SendLatency("PC2", pc2.Queue(), kRemoteFolder, i));
    local.push_back(SendLatency("", pc1.Queue(), kLocalFolder, i));
    bare.push_back(bench::PublishLatency(publisher, subscriber, kBareTopic,
                                         "1 Bench One: message " + std::to_string(i)));
  }
  std::printf("Latency, %d messages one at a time, taken in turn\n", rounds);
  PrintLatencyRow("SendMessage on PC1 to the queue on PC2", remote);
  PrintLatencyRow("bare QoS 1 publish to subscriber", bare);
  PrintLatencyRow("SendMessage to a queue on PC1 (local)", local);
  const double goal = 2 * (Percentile(bare, 0.5) + Percentile(local, 0.5));
  std::printf("  median %.3f ms against the goal of 2 x (bare + local) = %.3f ms: %s\n",
              Percentile(remote, 0.5), goal, Percentile(remote, 0.5) <= goal ? "met" : "missed");

  // Two-way latency: one of each in turn.
  std::vector<double> two_way, bare_two_way;
  for (int i = 0; i < rounds; ++i) {
    two_way.push_back(TwoWayLatency(pc2.Queue(), pc1.Queue(), i));
    bare_two_way.push_back(BareTwoWayLatency(publisher, subscriber, i));
  }
  std::printf("\nTwo-way latency, %d rounds (PC1 to PC2 and back), taken in turn\n", rounds);
  PrintLatencyRow("SendMessage PC1 -> PC2 -> PC1 (routers)", two_way);
  PrintLatencyRow("bare QoS 1 publish A -> B -> A", bare_two_way);
  const double two_way_ratio = Percentile(two_way, 0.5) / Percentile(bare_two_way, 0.5);
  std::printf("  routers at %.2f x the bare pair's median against the goal of 2 x or less: %s\n",
              two_way_ratio, two_way_ratio <= 2 ? "met" : "missed");

  // Throughput: everything sent at once, timed until the last one has arrived.
  EntryCounter arrived(pc2.Queue());
  const int before = arrived.Count();
  const int pids[] = {pc1.pid, broker.pid(), pc2.pid};
  double processor[3];
  for (int k = 0; k < 3; ++k) processor[k] = ProcessorSeconds(pids[k]);
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kThroughputMessages; ++i) {
    std::string source;
    IO::SendMessage(source, "PC2", "Bench One: message " + std::to_string(i));
  }
  const double sending = Seconds(start);
  double ours = -1;
  while (Seconds(start) < 300) {
    if (arrived.Count() >= before + kThroughputMessages) {
      ours = Seconds(start);
      break;
    }
    platform::WaitForFolderChange(kRemoteFolder, 100);
  }
  for (int k = 0; k < 3; ++k) processor[k] = ProcessorSeconds(pids[k]) - processor[k];
  const double broker_before = ProcessorSeconds(broker.pid());
  const int bare_before = bench::Received(subscriber);
  start = Clock::now();
  for (int i = 0; i < kThroughputMessages; ++i)
    bench::Publish(publisher, kBareTopic, "1 Bench One: message " + std::to_string(i));
  const double theirs =
      bench::WaitClient(subscriber,
                        [&] { return subscriber.received >= bare_before + kThroughputMessages; })
          ? Seconds(start)
          : -1;
  const double broker_bare = ProcessorSeconds(broker.pid()) - broker_before;
  std::printf("\nThroughput, %d messages sent at once\n", kThroughputMessages);
  PrintThroughputRow("SendMessage on PC1 to the queue on PC2", kThroughputMessages, ours);
  std::printf("  %-44s %6d  %8.3f s\n", "  of which the SendMessage calls", kThroughputMessages,
              sending);
  std::printf("  %-44s %6s  %8.3f s PC1's router, %.3f s broker, %.3f s PC2's router\n",
              "  processor time", "", processor[0], processor[1], processor[2]);
  PrintThroughputRow("bare QoS 1 publish to subscriber", kThroughputMessages, theirs);
  std::printf("  %-44s %6s  %8.3f s broker\n", "  processor time", "", broker_bare);
  if (ours > 0 && theirs > 0) {
    std::printf("  %.2f of the bare pair's throughput against the goal of 0.5 or more: %s\n",
                theirs / ours, theirs / ours >= 0.5 ? "met" : "missed");
  }

  bench::Disconnect(publisher);
  bench::Disconnect(subscriber);

  // The same two-way latency on a broker with Nagle's delay left on, for comparison.
  testbroker::Broker nagle;
  MqttClient nagle_a, nagle_b;
  const int nagle_rounds = std::min(rounds, 200);
  if (nagle.Configure(g_root + "/nagle", {"PC1", "PC2", "PC3", "PC4"}, "set_tcp_nodelay false\n") &&
      nagle.Start() && pc1.Join(nagle) && pc2.Join(nagle) &&
      Connect(nagle_a, nagle.port(), "PC3") && Connect(nagle_b, nagle.port(), "PC4") &&
      bench::Subscribe(nagle_a, "vorrik/to/PC3/from/+") &&
      bench::Subscribe(nagle_b, "vorrik/to/PC4/from/+")) {
    // The routers follow the new settings within a second: wait until both are on the new broker.
    const Clock::time_point start = Clock::now();
    while ((nagle.Log().find(" as PC1 ") == std::string::npos ||
            nagle.Log().find(" as PC2 ") == std::string::npos) &&
           Seconds(start) < 30) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pc1.WaitConnected() && pc2.WaitConnected()) {
      std::vector<double> slow, bare_slow;
      for (int i = 0; i < nagle_rounds; ++i) {
        slow.push_back(TwoWayLatency(pc2.Queue(), pc1.Queue(), i));
        bare_slow.push_back(BareTwoWayLatency(nagle_a, nagle_b, i));
      }
      std::printf(
          "\nTwo-way latency with Nagle's delay on the broker (no set_tcp_nodelay), %d "
          "rounds\n",
          nagle_rounds);
      PrintLatencyRow("SendMessage PC1 -> PC2 -> PC1 (routers)", slow);
      PrintLatencyRow("bare QoS 1 publish A -> B -> A", bare_slow);
    }
  }
  bench::Disconnect(nagle_a);
  bench::Disconnect(nagle_b);
  child::Stop(pc1.pid);
  child::Stop(pc2.pid);
  broker.Stop();
  nagle.Stop();
  mosquitto_lib_cleanup();
  testenv::RemoveTempRoot(g_root);
  return 0;
}

// Play between computers against the bare broker, side by side in one run on this computer: two
// routers with two ZUN roots stand for the computers PC1 and PC2, joined to one real mosquitto
// broker (started here on 127.0.0.1 with a free port, a password file and the game's access
// list), and a bare pair of libmosquitto clients (accounts PC3 and PC4) on the same broker.
//
// - latency: SendMessage on PC1 until the entry stands in the addressee's queue on PC2, against a
//   QoS 1 publish until the bare subscriber holds the message, and against the local delivery on
//   PC1 (SendMessage until the entry stands in a queue of PC1); one of each in turn, so that all
//   three meet the same load of the machine. Median and 99th percentile.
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

#include "bench/bench_figures.h"
#include "bench/mqtt_client.h"
#include "framework/data/data.h"
#include "framework/io/io.h"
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
constexpr char kQueueInRoot[] = "C:\\Bench\\one.POF";  // the addressee's queue on each computer

std::string g_root;

using bench::Percentile;
using bench::ReadFile;
using bench::Seconds;

// Counts the entries of a queue file that only grows, reading only what came since the last look.
class EntryCounter {
 public:
  explicit EntryCounter(std::string host_path) : path_(std::move(host_path)) {}
  int Count() {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Whole lines only: a line still being written is read at the next look.
    bytes.resize(bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1);
    for (size_t at = 0; at < bytes.size(); ++at) {
      // An entry begins with "---" at the start of a line.
      if (line_start_ && bytes.compare(at, 3, "---") == 0) ++entries_;
      line_start_ = bytes[at] == '\n';
    }
    offset_ += bytes.size();
    return entries_;
  }

 private:
  std::string path_;
  size_t offset_ = 0;
  bool line_start_ = true;
  int entries_ = 0;
};

// Seconds of processor time that a process has used so far (user and system), from /proc.
double ProcessorSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The fields after the command's name, which ends with the last ")": utime and stime are the
  // 12th and 13th of them.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::atof(field.c_str());
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// ---- the two computers

struct Computer {
  std::string id;
  std::string root;  // host path of its ZUN_ROOT
  std::string zun;
  std::string router;
  int pid = -1;

  std::vector<std::string> Env() const {
    return {"/usr/bin/env", "ZUN_ROOT=" + root, "TEMP=" + root + "/c/Temp"};
  }
  int Zun(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = Env();
    argv.push_back(zun);
    argv.insert(argv.end(), args.begin(), args.end());
    return child::Run(argv).status;
  }
  // Sets the computer up and joins it to the broker.
  bool Make(const testbroker::Broker& broker) {
    std::filesystem::create_directories(root + "/c/Temp");
    std::filesystem::create_directories(root + "/c/Bench");
    zun = child::Install(ZUN_EXE, root + "/c/Tools");
    router = child::Install(ROUTER_EXE, root + "/c/Tools");
    const std::string password = root + "/password";
    testbroker::Broker::WritePasswordFile(id, password);
    return Zun({"status", "local-id", id}) == 0 &&
           Zun({"db", "set", "C:\\FileLoc", "Bench One interface", kQueueInRoot}) == 0 &&
           Zun({"router", "join", "127.0.0.1:" + std::to_string(broker.port()), "--password-file",
                password}) == 0;
  }
  // Starts the router and waits until it is connected and subscribed.
  bool StartRouter() {
    std::vector<std::string> argv = Env();
    argv.push_back(router);
    pid = child::Start(argv, "", root + "/router.out");
    const std::string link = root + "/c/Temp/ZUN Router.input.POF.link";
    const Clock::time_point start = Clock::now();
    while (ReadFile(link).rfind("connected\t", 0) != 0) {
      if (pid < 0 || Seconds(start) > 30) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::string Queue() const { return root + "/c/Bench/one.POF"; }
};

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
      !pc1.Make(broker) || !pc2.Make(broker) || !pc1.StartRouter() || !pc2.StartRouter()) {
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
  child::Stop(pc1.pid);
  child::Stop(pc2.pid);
  broker.Stop();
  mosquitto_lib_cleanup();
  testenv::RemoveTempRoot(g_root);
  return 0;
}

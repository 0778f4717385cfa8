// Message delivery through a running ZunRouter side by side with an MQTT broker (mosquitto,
// started here on 127.0.0.1 with a free port and a configuration of its own), in one run:
//
// - drain: a backlog of 1,000 / 10,000 / 50,000 messages. For the router, the backlog is moved
//   into its input queue in one rename while it runs, and the time runs until every message
//   stands in its addressee's queue and the router's own files are gone; once with every message
//   for one addressee, once with the addressee changing every few messages. For the broker, the
//   messages are published with QoS 1 for a subscriber that is offline (a persistent session),
//   and the time runs from the subscriber's reconnect until it holds them all.
// - the floor: the same backlog taken with one rename and each entry appended to its queue with
//   bare system calls (open, write, close), as the router's work per message is measured against.
// - latency: SendMessage until the entry stands in the addressee's queue, against a QoS 1
//   publish until the subscriber holds it; 1,000 messages each, median and 99th percentile.
//
//   io_bench [--quick | --latency]   --quick leaves out the 50,000 backlog; --latency leaves out
//                                    every drain and measures latency alone
#include <fcntl.h>
#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/mqtt_client.h"
#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/io/io.h"
#include "framework/platform/event_loop.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/process.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"
#include "tools/router/test_broker.h"

namespace {

using bench::Clock;

constexpr char kInput[] = "C:\\Temp\\in.POF";
constexpr char kBacklog[] = "C:\\Stage\\backlog.POF";
const char* const kTargets[] = {"C:\\Bench\\one.POF", "C:\\Bench\\two.POF"};
constexpr char kBareQueue[] = "C:\\Stage\\bare.POF";
const char* const kBareTargets[] = {"C:\\Bare\\one.POF", "C:\\Bare\\two.POF"};
constexpr int kLatencyMessages = 1000;

std::string g_root;

using bench::Percentile;
using bench::ReadFile;
using bench::Seconds;

int CountEntries(const std::string& windows_name) {
  const std::string bytes = ReadFile(platform::HostPath(windows_name));
  int entries = bytes.starts_with("---") ? 1 : 0;
  for (size_t at = bytes.find("\n---"); at != std::string::npos; at = bytes.find("\n---", at + 1)) {
    ++entries;
  }
  return entries;
}

// The text of message i: for one addressee, or for one of two that changes every few messages.
std::string MessageText(int i, bool two_addressees) {
  const bool second = two_addressees && (i / 3) % 2 == 1;
  return "SET SOURCE = 10.0.0.7\r\nDO " + std::string(second ? "Bench Two" : "Bench One") +
         ": message " + std::to_string(i);
}

// ---- the router

int StartRouter(const std::string& router) {
  const std::string out = g_root + "/router.out";
  // Its records go to Router.log only: copies on a terminal would slow the drain measured here.
  const int pid = child::Start({router, "--log-file-only"}, "", out);
  for (int waited = 0; waited < 10000; ++waited) {
    if (ReadFile(out).find("routing messages") != std::string::npos) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  child::Stop(pid);
  return -1;
}

// Seconds for the running router to drain `count` messages; -1 when not all arrived.
double RouterDrain(int count, bool two_addressees) {
  for (const char* target : kTargets) platform::DeleteFile(target);
  platform::DeleteFile(kBacklog);
  for (int i = 0; i < count; ++i) File::WriteEntry(kBacklog, MessageText(i, two_addressees));
  // The router leaves its queue empty; the backlog takes its place in one rename.
  platform::DeleteFile(kInput);
  const std::string input = platform::HostPath(kInput);
  const std::string taken = input + ".taken";
  const Clock::time_point start = Clock::now();
  if (!platform::MoveFile(kBacklog, kInput)) return -1;
  for (;;) {
    // The router takes the queue away, routes it, deletes the taken file and leaves the queue
    // empty.
    std::error_code error;
    if (std::filesystem::file_size(input, error) == 0 && !error &&
        !std::filesystem::exists(taken)) {
      break;
    }
    if (Seconds(start) > 600) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  const double took = Seconds(start);
  int delivered = 0;
  for (const char* target : kTargets) delivered += CountEntries(target);
  return delivered == count ? took : -1;
}

// Milliseconds from SendMessage until the entry stands in the addressee's queue.
double RouterLatency(int i) {
  const int64_t before = std::max<int64_t>(0, platform::FileLength(kTargets[0]));
  const Clock::time_point start = Clock::now();
  std::string source;
  IO::SendMessage(source, "", "Bench One: message " + std::to_string(i));
  // The watch of the folder runs all along: a delivery made before the wait begins ends it at once.
  do {
    platform::WaitForFolderChange("C:\\Bench", 100);
  } while (platform::FileLength(kTargets[0]) <= before);
  return Seconds(start) * 1000;
}

// Milliseconds of the SendMessage call alone.
double SendLatency(int i) {
  const Clock::time_point start = Clock::now();
  std::string source;
  IO::SendMessage(source, "", "Bench One: message " + std::to_string(i));
  return Seconds(start) * 1000;
}

// ---- the same steps with bare system calls

bool AppendBare(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

// Seconds to take a queue of `count` entries with one rename and append each entry to its
// addressee's queue with open, write and close.
double BareDrain(int count, bool two_addressees) {
  for (const char* target : kBareTargets) platform::DeleteFile(target);
  platform::DeleteFile(kBareQueue);
  for (int i = 0; i < count; ++i) File::WriteEntry(kBareQueue, MessageText(i, two_addressees));
  const std::string queue = platform::HostPath(kBareQueue);
  const std::string taken = queue + ".taken";
  const std::string targets[] = {platform::HostPath(kBareTargets[0]),
                                 platform::HostPath(kBareTargets[1])};
  const Clock::time_point start = Clock::now();
  if (rename(queue.c_str(), taken.c_str()) != 0) return -1;
  const std::string content = ReadFile(taken);
  const std::string header = File::NewEntryHeader();
  for (size_t at = 0; at < content.size();) {
    size_t next = content.find("\n---", at);
    next = next == std::string::npos ? content.size() : next + 1;
    const size_t text = content.find('\n', at) + 1;
    const size_t addressee = content.find("DO ", text) + 3;
    const size_t colon = content.find(':', addressee);
    const bool second = content.compare(addressee, colon - addressee, "Bench Two") == 0;
    const std::string entry =
        header + "\r\nSET SOURCE = 10.0.0.7\r\n" + content.substr(colon + 2, next - colon - 2);
    if (!AppendBare(targets[second ? 1 : 0], entry)) return -1;
    at = next;
  }
  unlink(taken.c_str());
  const double took = Seconds(start);
  const int delivered = CountEntries(kBareTargets[0]) + CountEntries(kBareTargets[1]);
  return delivered == count ? took : -1;
}

// ---- the broker

using bench::MqttClient;

// Seconds for the broker to hand `count` messages, queued while the subscriber was offline, to
// the subscriber once it is back; -1 on failure.
double BrokerDrain(int port, int count) {
  static int round = 0;
  const std::string id = "bench-subscriber-" + std::to_string(++round);
  const std::string topic = "vorrik/drain/" + std::to_string(round);
  const bench::MqttOptions offline_subscriber = {.id = id, .clean_session = false};
  MqttClient subscriber;
  if (!bench::Connect(subscriber, port, offline_subscriber)) return -1;
  if (!bench::Subscribe(subscriber, topic)) return -1;
  bench::Disconnect(subscriber);

  // With unlimited messages in flight towards the broker: the publisher is not held up by acks.
  MqttClient publisher;
  if (!bench::Connect(publisher, port, {.id = "bench-publisher"})) return -1;
  for (int i = 0; i < count; ++i) bench::Publish(publisher, topic, MessageText(i, false));
  const bool published =
      bench::WaitClient(publisher, [&] { return publisher.acknowledged == count; });
  bench::Disconnect(publisher);
  if (!published) return -1;

  MqttClient back;
  const Clock::time_point start = Clock::now();
  if (!bench::Connect(back, port, offline_subscriber)) return -1;
  const bool all = bench::WaitClient(back, [&] { return back.received >= count; });
  const double took = std::chrono::duration<double>(back.last_received - start).count();
  bench::Disconnect(back);
  return all ? took : -1;
}

// The median of `runs` results of `measure`; -1 when one failed.
template <typename Measure>
double MedianOf(int runs, Measure measure) {
  std::vector<double> results;
  for (int run = 0; run < runs; ++run) {
    const double result = measure();
    if (result < 0) return -1;
    results.push_back(result);
  }
  return Percentile(results, 0.5);
}

void PrintDrainRow(const char* what, int count, double seconds) {
  if (seconds < 0) {
    std::printf("  %-34s %7d  failed\n", what, count);
    return;
  }
  std::printf("  %-34s %7d  %9.4f s  %9.0f msg/s  %7.2f us/msg\n", what, count, seconds,
              count / seconds, seconds / count * 1e6);
}

void PrintLatencyRow(const char* what, const std::vector<double>& milliseconds) {
  std::printf("  %-38s median %7.3f ms  p99 %7.3f ms\n", what, Percentile(milliseconds, 0.5),
              Percentile(milliseconds, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc > 1 ? argv[1] : "";
  const bool quick = option == "--quick";
  const bool latency_only = option == "--latency";
  g_root = testenv::MakeTempRoot("zun-bench", "Program", "io_bench");
  if (g_root.empty()) return 1;
  for (const char* folder : {"/c/Bench", "/c/Stage", "/c/Bare"}) {
    std::filesystem::create_directories(g_root + folder);
  }
  // A copy in the bench root keeps the router's log and registration there.
  const std::string router_exe = child::Install(ROUTER_EXE, g_root + "/c/Tools");
  Data::Set(Data::master::kDatabank, Data::master::kRouterInput, kInput);
  Data::Set(Data::master::kDatabank, Data::master::InterfaceKey("Bench One"), kTargets[0]);
  Data::Set(Data::master::kDatabank, Data::master::InterfaceKey("Bench Two"), kTargets[1]);
  mosquitto_lib_init();
  testbroker::Broker broker;
  const bool broker_up = broker.ConfigureOpen(g_root + "/broker") && broker.Start();
  const int router = StartRouter(router_exe);
  if (!broker_up || router < 0) {
    std::fprintf(stderr, "io_bench: the %s did not start\n", router < 0 ? "router" : "broker");
    return 1;
  }

  std::vector<int> sizes;
  if (!latency_only) sizes = {1000, 10000};
  if (!quick && !latency_only) sizes.push_back(50000);
  if (!sizes.empty()) std::printf("Drain of a backlog (median of 3 runs; 50,000: one run)\n");
  double per_message_first = 0, per_message_last = 0;
  for (int count : sizes) {
    const int runs = count >= 50000 ? 1 : 3;
    const double router_one = MedianOf(runs, [&] { return RouterDrain(count, false); });
    const double router_two = MedianOf(runs, [&] { return RouterDrain(count, true); });
    const double bare_two = MedianOf(runs, [&] { return BareDrain(count, true); });
    const double mqtt = MedianOf(runs, [&] { return BrokerDrain(broker.port(), count); });
    PrintDrainRow("router, one addressee", count, router_one);
    PrintDrainRow("router, addressee changing", count, router_two);
    PrintDrainRow("bare calls, addressee changing", count, bare_two);
    PrintDrainRow("mosquitto, offline subscriber", count, mqtt);
    if (router_one > 0 && router_two > 0 && mqtt > 0) {
      std::printf("  %-34s %7d  %5.2f x (one) %5.2f x (changing) the broker's speed\n",
                  "router against broker", count, mqtt / router_one, mqtt / router_two);
    }
    if (router_two > 0 && bare_two > 0) {
      std::printf("  %-34s %7d  %5.2f x the bare calls' time\n", "router, addressee changing",
                  count, router_two / bare_two);
    }
    if (count == sizes.front()) per_message_first = router_two / count;
    if (count == sizes.back()) per_message_last = router_two / count;
  }
  if (per_message_first > 0 && per_message_last > 0) {
    std::printf("  cost per message at %d over that at %d (addressee changing): %.2f\n",
                sizes.back(), sizes.front(), per_message_last / per_message_first);
  }

  // One message of each in turn, so that both meet the same load of the machine.
  std::vector<double> ours, sending, mqtt;
  MqttClient subscriber, publisher;
  if (bench::Connect(subscriber, broker.port(), {.id = "bench-latency-subscriber"}) &&
      bench::Connect(publisher, broker.port(), {.id = "bench-latency-publisher"})) {
    bench::Subscribe(subscriber, "vorrik/latency");
    platform::WaitForFolderChange("C:\\Bench", 0);  // starts the watch
    for (int i = 0; i < kLatencyMessages; ++i) {
      ours.push_back(RouterLatency(i));
      mqtt.push_back(bench::PublishLatency(publisher, subscriber, "vorrik/latency",
                                           "Bench One: message " + std::to_string(i)));
    }
    // Without the router reading, the sends alone.
    child::Stop(router);
    for (int i = 0; i < kLatencyMessages; ++i) sending.push_back(SendLatency(i));
  }
  bench::Disconnect(publisher);
  bench::Disconnect(subscriber);
  std::printf("\nLatency, %d messages one at a time, taken in turn\n", kLatencyMessages);
  PrintLatencyRow("SendMessage to addressee's queue", ours);
  PrintLatencyRow("  of which the SendMessage call", sending);
  PrintLatencyRow("mosquitto QoS 1 publish to subscriber", mqtt);

  broker.Stop();
  mosquitto_lib_cleanup();
  testenv::RemoveTempRoot(g_root);
  return 0;
}

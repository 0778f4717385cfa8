// A libmosquitto client for the plain benchmark programs (the router's and the link's): its
// network loop runs on a thread of its own, and it counts what the broker tells it, so that a
// benchmark can wait until a count is reached.
#pragma once
#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "bench/bench_figures.h"

namespace bench {

struct MqttClient {
  mosquitto* handle = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  int connected = 0;  // connections that the broker accepted
  int subscribed = 0;
  int acknowledged = 0;  // QoS 1 publishes that the broker took
  int received = 0;
  Clock::time_point last_received;
};

// How a client connects: MQTT 3.1.1, QoS 1 messages in flight up to `max_inflight` (0: no
// limit), with Nagle's delay or without, anonymous or as an account.
struct MqttOptions {
  std::string id = "";
  bool clean_session = true;
  int max_inflight = 0;
  bool no_delay = false;
  std::string account = "";  // "" connects anonymously
  std::string password = "";
};

// Connects to the broker on 127.0.0.1 and waits until it accepts; false when it did not.
bool Connect(MqttClient& c, int port, const MqttOptions& options);
// Disconnects and frees the client; nothing when it is not connected.
void Disconnect(MqttClient& c);
// Subscribes with QoS 1 and waits until the broker confirms; false when it did not.
bool Subscribe(MqttClient& c, const std::string& topic);
// Publishes `text` with QoS 1.
void Publish(MqttClient& c, const std::string& topic, const std::string& text);
// The messages the client has received so far.
int Received(MqttClient& c);

// Waits up to two minutes until `condition` holds, looked at under the client's mutex each time
// the client is told something; false when it still does not.
template <typename Condition>
bool WaitClient(MqttClient& c, Condition condition) {
  std::unique_lock<std::mutex> lock(c.mutex);
  return c.changed.wait_for(lock, std::chrono::seconds(120), condition);
}

// Milliseconds from a QoS 1 publish until the subscriber holds the message; -1 when it did not
// arrive.
double PublishLatency(MqttClient& publisher, MqttClient& subscriber, const std::string& topic,
                      const std::string& text);

}  // namespace bench

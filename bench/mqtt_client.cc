/*
 * Implements the header's client over libmosquitto. Connect registers four callbacks that run on
 * the library's network thread; each bumps one counter under the client's mutex and wakes waiters
 * on `changed`. Connect, Subscribe and PublishLatency read a counter first, then start the
 * operation, then wait for the counter to rise, so a reply that comes before the wait begins is
 * still counted. Disconnect stops that thread before it frees the handle.
 */
#include "bench/mqtt_client.h"

namespace bench {
namespace {

// `data` is the userdata that Connect hands to mosquitto_new, which is the MqttClient itself.
MqttClient& Of(void* data) {
  return *static_cast<MqttClient*>(data);
}

void OnConnect(mosquitto*, void* data, int rc) {
  MqttClient& c = Of(data);
  std::lock_guard<std::mutex> lock(c.mutex);
  // A refused connection (rc not 0) wakes waiters without counting, so Connect keeps waiting until
  // its two-minute limit and then returns false.
  if (rc == 0) ++c.connected;
  c.changed.notify_all();
}
void OnSubscribe(mosquitto*, void* data, int, int, const int*) {
  MqttClient& c = Of(data);
  std::lock_guard<std::mutex> lock(c.mutex);
  ++c.subscribed;
  c.changed.notify_all();
}
void OnPublish(mosquitto*, void* data, int) {
  MqttClient& c = Of(data);
  std::lock_guard<std::mutex> lock(c.mutex);
  ++c.acknowledged;
  c.changed.notify_all();
}
void OnMessage(mosquitto*, void* data, const mosquitto_message*) {
  MqttClient& c = Of(data);
  std::lock_guard<std::mutex> lock(c.mutex);
  ++c.received;
  c.last_received = Clock::now();
  c.changed.notify_all();
}

}  // namespace

bool Connect(MqttClient& c, int port, const MqttOptions& options) {
  c.handle = mosquitto_new(options.id.c_str(), options.clean_session, &c);
  if (c.handle == nullptr) return false;
  mosquitto_connect_callback_set(c.handle, OnConnect);
  mosquitto_subscribe_callback_set(c.handle, OnSubscribe);
  mosquitto_publish_callback_set(c.handle, OnPublish);
  mosquitto_message_callback_set(c.handle, OnMessage);
  mosquitto_int_option(c.handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  if (options.no_delay) mosquitto_int_option(c.handle, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_max_inflight_messages_set(c.handle, static_cast<unsigned>(options.max_inflight));
  if (!options.account.empty())
    mosquitto_username_pw_set(c.handle, options.account.c_str(), options.password.c_str());
  int connected = 0;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    // Read before connecting, so a client that was connected earlier must still see a new
    // acceptance.
    connected = c.connected;
  }
  if (mosquitto_connect(c.handle, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS) return false;
  if (mosquitto_loop_start(c.handle) != MOSQ_ERR_SUCCESS) return false;
  return WaitClient(c, [&] { return c.connected > connected; });
}

void Disconnect(MqttClient& c) {
  if (c.handle == nullptr) return;
  mosquitto_disconnect(c.handle);
  // Passing false lets the thread end on its own after the disconnect instead of being cancelled.
  mosquitto_loop_stop(c.handle, false);
  mosquitto_destroy(c.handle);
  c.handle = nullptr;
}

bool Subscribe(MqttClient& c, const std::string& topic) {
  int subscribed = 0;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    subscribed = c.subscribed;
  }
  mosquitto_subscribe(c.handle, nullptr, topic.c_str(), 1);
  return WaitClient(c, [&] { return c.subscribed > subscribed; });
}

void Publish(MqttClient& c, const std::string& topic, const std::string& text) {
  mosquitto_publish(c.handle, nullptr, topic.c_str(), static_cast<int>(text.size()), text.data(), 1,
                    false);
}

int Received(MqttClient& c) {
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.received;
}

double PublishLatency(MqttClient& publisher, MqttClient& subscriber, const std::string& topic,
                      const std::string& text) {
  // The count is read before publishing, so only a message that arrives after this point ends the
  // wait.
  const int before = Received(subscriber);
  const Clock::time_point start = Clock::now();
  Publish(publisher, topic, text);
  if (!WaitClient(subscriber, [&] { return subscriber.received > before; })) return -1;
  // Seconds measures from just before the publish; for example, 0.0042 s is returned as 4.2 ms.
  return Seconds(start) * 1000;
}

}  // namespace bench

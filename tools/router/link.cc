// The router's link to other computers through an MQTT broker (mosquitto), driven from the
// router's own loop: no threads of its own.
//
// Topics: "vorrik/to/<target>/from/<sender>". Every computer subscribes to its own
// "vorrik/to/<ID>/from/+"; the broker's access list lets an account write only topics that end in
// its own name, so the sender a receiver reads from the topic is the one the broker authenticated.
// Payload: the message id, one blank, and "<addressee>: <message>".
//
// Sending: a message for another computer is delivered by the drain, exactly once, into the
// outbox file beside the input queue. Its entries are published with QoS 1 in order; a record
// file says how far the broker has acknowledged them ("sent OFFSET NEXTID": the entries before
// OFFSET are acknowledged, the entry at OFFSET has the id NEXTID and each following one the next
// number). Once everything is acknowledged the outbox is emptied. A router killed before an
// acknowledgement publishes the message again, under the same id.
// Receiving: each sender's highest delivered id is kept in a record file ("<sender>\t<id>"...); a
// message with an id at or below it has been delivered and is dropped. A new message becomes a "DO"
// entry in this router's input queue with the sender as its source, and the drain delivers it.
#include <mosquitto.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/process.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/router/router.h"
#include "tools/router/settings.h"

namespace Router {
namespace {

constexpr char kTopicRoot[] = "vorrik/to/";
constexpr int kKeepAliveSeconds = 10;
constexpr int64_t kReconnectNanoseconds = 1'000'000'000;

// An outbox entry that the broker has not acknowledged yet.
struct Pending {
  int64_t end = 0;  // offset after the entry in the outbox
  int64_t id = 0;
  std::string topic;
  std::string payload;
  int mid = 0;  // the client's id of its publish; 0 while not published on this connection
  bool acked = false;
};

struct Link {
  bool joined = false;
  BrokerSettings settings;
  std::string local_id;
  std::string input_queue;
  std::string outbox_host;
  std::string sent_host;
  std::string received_host;
  std::string status_host;
  platform::RecordFile sent_file;
  platform::RecordFile received_file;
  platform::RecordFile status_file;

  mosquitto* client = nullptr;
  bool connected = false;
  bool subscribed = false;  // the broker has confirmed the subscription to this computer's topic
  bool lost = false;
  std::string since;  // when the link last came up or went down
  int64_t next_connect = 0;

  int64_t sent_offset = 0;
  int64_t next_id = 0;
  int64_t parsed_offset = 0;  // the outbox is read up to here
  std::deque<Pending> pending;
  std::map<std::string, int64_t> received;  // highest delivered id per sender

  int64_t sent = 0;
  int64_t received_count = 0;
  int64_t dropped = 0;
};

Link& State() {
  static Link link;
  return link;
}

// A computer ID can stand in a topic level when it is not empty, holds no level separator or
// wildcard and is valid UTF-8 (what MQTT requires of topics).
bool TopicLevelOK(const std::string& id) {
  if (id.empty() || id.find_first_of("/+#") != std::string::npos) return false;
  for (const char c : id) {
    if (static_cast<unsigned char>(c) < 0x20) return false;  // control characters, tabs included
  }
  return mosquitto_validate_utf8(id.c_str(), static_cast<int>(id.size())) == MOSQ_ERR_SUCCESS;
}

void WriteSent(Link& link) {
  platform::WriteRecord(&link.sent_file, "sent " + std::to_string(link.sent_offset) + " " +
                                             std::to_string(link.next_id));  // Ignore error
}

void WriteReceived(Link& link) {
  std::string record;
  for (const auto& [sender, id] : link.received) {
    if (!record.empty()) record += '\t';
    record += sender + '\t' + std::to_string(id);
  }
  platform::WriteRecord(&link.received_file, record);  // Ignore error: checked at the next start
}

void WriteStatus(Link& link) {
  platform::WriteRecord(
      &link.status_file,
      std::string(link.connected && link.subscribed ? "connected" : "disconnected") + "\tsince " +
          link.since + "\tsent " + std::to_string(link.sent) + "\treceived " +
          std::to_string(link.received_count) + "\twaiting " + std::to_string(link.pending.size()) +
          "\tdropped " + std::to_string(link.dropped));  // Ignore error: the status is only shown
}

void Drop(Link& link, const std::string& why) {
  if (link.client != nullptr) mosquitto_destroy(link.client);
  link.client = nullptr;
  if (link.connected) {
    link.since = platform::DateTimeText();
    WriteRouterLog("Broker connection lost: " + why);
  }
  link.connected = false;
  link.subscribed = false;
  link.lost = false;
  // A new client publishes again whatever is unacknowledged; the receivers drop what came twice.
  for (Pending& p : link.pending) p.mid = 0;
  link.next_connect = platform::MonotonicNanoseconds() + kReconnectNanoseconds;
}

void OnConnect(mosquitto* client, void*, int rc) {
  Link& link = State();
  if (rc != 0) {
    WriteRouterLog(std::string("The broker refused the connection: ") +
                   mosquitto_connack_string(rc));
    link.lost = true;
    return;
  }
  link.connected = true;
  link.since = platform::DateTimeText();
  const std::string topic = kTopicRoot + link.local_id + "/from/+";
  mosquitto_subscribe(client, nullptr, topic.c_str(),
                      1);  // Ignore error: the loop sees a lost link
  WriteRouterLog("Connected to the broker [" + link.settings.host + ":" +
                 std::to_string(link.settings.port) + "] as [" + link.local_id + "]");
}

// Only from here on does the broker keep what other computers send to this one.
void OnSubscribe(mosquitto*, void*, int, int count, const int* granted) {
  Link& link = State();
  link.subscribed = count == 1 && granted[0] == 1;
  if (!link.subscribed)
    WriteRouterLog("The broker refused the subscription to this computer's topic");
  WriteStatus(link);
}

void OnDisconnect(mosquitto*, void*, int) {
  State().lost = true;
}

// Advances the acknowledged offset over the acknowledged entries at the front, and empties the
// outbox once everything in it is acknowledged.
void OnPublish(mosquitto*, void*, int mid) {
  Link& link = State();
  for (Pending& p : link.pending) {
    if (p.mid == mid) p.acked = true;
  }
  bool moved = false;
  while (!link.pending.empty() && link.pending.front().acked) {
    link.sent_offset = link.pending.front().end;
    link.next_id = link.pending.front().id + 1;
    link.pending.pop_front();
    ++link.sent;
    moved = true;
  }
  if (!moved) return;
  WriteSent(link);
  if (link.pending.empty() && platform::HostFileLength(link.outbox_host) == link.sent_offset &&
      link.parsed_offset == link.sent_offset) {
    // Emptied first, noted after: an acknowledged offset beyond the outbox's end at the next
    // start means the emptying happened.
    if (platform::EmptyHostFile(link.outbox_host)) {
      link.sent_offset = 0;
      link.parsed_offset = 0;
      WriteSent(link);
    }
  }
}

void OnMessage(mosquitto*, void*, const mosquitto_message* message) {
  Link& link = State();
  const std::string topic = message->topic == nullptr ? "" : message->topic;
  const std::string prefix = kTopicRoot + link.local_id + "/from/";
  const std::string payload(static_cast<const char*>(message->payload),
                            static_cast<size_t>(message->payloadlen > 0 ? message->payloadlen : 0));
  if (topic.compare(0, prefix.size(), prefix) != 0 || !TopicLevelOK(topic.substr(prefix.size()))) {
    ++link.dropped;
    WriteRouterLog("Dropped a message on the topic [" + topic + "]: not one for this computer");
    return;
  }
  // The sender is the account the broker let write this topic, never what the payload says.
  const std::string sender = topic.substr(prefix.size());
  long long id = 0;
  int used = 0;
  if (std::sscanf(payload.c_str(), "%lld %n", &id, &used) != 1 || used == 0 || id <= 0) {
    ++link.dropped;
    WriteRouterLog("From [" + sender + "] to [" + link.local_id +
                   "]: dropped, a message without a message id");
    return;
  }
  // One line only: a line break could start an entry of its own, with a source of its choosing,
  // in the input queue.
  if (payload.find_first_of("\r\n") != std::string::npos) {
    ++link.dropped;
    WriteRouterLog("From [" + sender + "] to [" + link.local_id +
                   "]: dropped, a message with a line break");
    return;
  }
  auto seen = link.received.find(sender);
  if (seen != link.received.end() && id <= seen->second) {
    WriteRouterLog("From [" + sender + "] to [" + link.local_id + "]: message " +
                   std::to_string(id) + " was delivered before; dropped");
    return;
  }
  std::string source = sender;
  const std::string entry = File::AddSourceHeader(source, "DO " + payload.substr(used));
  if (!File::WriteEntryChecked(link.input_queue, entry)) {
    ++link.dropped;
    WriteRouterLog("From [" + sender + "] to [" + link.local_id +
                   "]: dropped, the input queue could not be written");
  } else {
    ++link.received_count;
  }
  link.received[sender] = id;
  WriteReceived(link);
}

void Connect(Link& link) {
  link.next_connect = platform::MonotonicNanoseconds() + kReconnectNanoseconds;
  std::string password;
  if (!platform::ReadWholeHostFile(link.settings.password_file, &password)) {
    WriteRouterLog("Cannot read the password file [" + link.settings.password_file + "]");
    return;
  }
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
    password.pop_back();
  }
  // The client id is the computer's: the broker keeps its session, and what waits for it, by it.
  link.client = mosquitto_new(link.local_id.c_str(), false, nullptr);
  if (link.client == nullptr) return;
  // Told that the caller drives it, the client queues its packets instead of writing them at
  // once: the acknowledgement of a received message goes out at the next loop_write, after the
  // message callback has written the message into the input queue. A router killed in between
  // gets the message again from the broker.
  mosquitto_threaded_set(link.client, true);
  mosquitto_int_option(link.client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_int_option(link.client, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_max_inflight_messages_set(link.client, 100);
  mosquitto_connect_callback_set(link.client, OnConnect);
  mosquitto_disconnect_callback_set(link.client, OnDisconnect);
  mosquitto_subscribe_callback_set(link.client, OnSubscribe);
  mosquitto_publish_callback_set(link.client, OnPublish);
  mosquitto_message_callback_set(link.client, OnMessage);
  int rc = mosquitto_username_pw_set(link.client, link.local_id.c_str(), password.c_str());
  password.assign(password.size(), '\0');
  if (rc == MOSQ_ERR_SUCCESS && !link.settings.tls_ca.empty()) {
    rc = mosquitto_tls_set(link.client, link.settings.tls_ca.c_str(), nullptr, nullptr, nullptr,
                           nullptr);
  }
  if (rc == MOSQ_ERR_SUCCESS) {
    rc = mosquitto_connect_async(link.client, link.settings.host.c_str(), link.settings.port,
                                 kKeepAliveSeconds);
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    mosquitto_destroy(link.client);
    link.client = nullptr;
  }
}

// Reads the outbox entries that came since the last look into the list of pending ones.
void ReadOutbox(Link& link) {
  const int64_t length = platform::HostFileLength(link.outbox_host);
  if (length <= link.parsed_offset) return;
  std::string content;
  if (!platform::ReadWholeHostFile(link.outbox_host, &content)) return;
  size_t at = static_cast<size_t>(link.parsed_offset);
  std::string text;
  while (at < content.size()) {
    const size_t before = at;
    if (!File::NextEntry(content, &at, &text) || at == before) break;
    if (text.empty()) continue;
    // An entry: the target computer on its first line, "<addressee>: <message>" after it.
    const size_t line_end = text.find("\r\n");
    if (line_end == std::string::npos) continue;
    Pending p;
    p.end = static_cast<int64_t>(at);
    p.id = link.pending.empty() ? link.next_id : link.pending.back().id + 1;
    p.topic = kTopicRoot + text.substr(0, line_end) + "/from/" + link.local_id;
    p.payload = std::to_string(p.id) + " " + File::TrimLineBreaks(text.substr(line_end + 2));
    link.pending.push_back(std::move(p));
  }
  link.parsed_offset = static_cast<int64_t>(at);
}

}  // namespace

std::string OutboxFileName(const std::string& queue) {
  return File::ResolveInterfacePath(queue) + ".outbox";
}

bool StartLink(const std::string& input_queue) {
  Link& link = State();
  link.joined = ReadBrokerSettings(&link.settings);
  if (!link.joined) return false;
  link.local_id = platform::Trim(STATUS::RetrieveLocalID());
  link.input_queue = input_queue;
  const std::string queue_host = platform::HostPath(File::ResolveInterfacePath(input_queue));
  link.outbox_host = platform::SiblingHostPath(queue_host, "", ".outbox");
  link.sent_host = platform::SiblingHostPath(queue_host, "", ".outbox.sent");
  link.received_host = platform::SiblingHostPath(queue_host, "", ".received");
  link.status_host = platform::SiblingHostPath(queue_host, "", ".link");
  bool created = false;
  if (!TopicLevelOK(link.local_id) ||
      !platform::OpenRecordFile(link.sent_host, &link.sent_file, &created) ||
      !platform::OpenRecordFile(link.received_host, &link.received_file, &created) ||
      !platform::OpenRecordFile(link.status_host, &link.status_file, &created)) {
    WriteRouterLog("Cannot join the broker as [" + link.local_id +
                   "]: the Local ID cannot name a topic, or the link's files cannot be opened");
    link.joined = false;
    return false;
  }
  long long offset = 0, next = 0;
  if (std::sscanf(platform::ReadRecord(link.sent_host).c_str(), "sent %lld %lld", &offset, &next) ==
      2) {
    link.sent_offset = offset;
    link.next_id = next;
  } else {
    // Ids of a fresh start begin at the clock, above any id this computer used before.
    link.sent_offset = 0;
    link.next_id = platform::EpochMicroseconds();
  }
  if (link.sent_offset > platform::HostFileLength(link.outbox_host)) link.sent_offset = 0;
  link.parsed_offset = link.sent_offset;
  WriteSent(link);
  // "<sender>\t<id>" for each sender, apart by tabs: IDs may hold blanks.
  std::istringstream received(platform::ReadRecord(link.received_host));
  std::string sender, id;
  while (std::getline(received, sender, '\t') && std::getline(received, id, '\t')) {
    link.received[sender] = std::atoll(id.c_str());
  }
  mosquitto_lib_init();
  link.since = platform::DateTimeText();
  WriteStatus(link);
  Connect(link);
  return true;
}

bool LinkJoined() {
  return State().joined;
}

bool LinkTargetOK(const std::string& computer) {
  return TopicLevelOK(platform::Trim(computer));
}

int LinkSocket() {
  const Link& link = State();
  return link.client == nullptr ? -1 : mosquitto_socket(link.client);
}

bool LinkWantsWrite() {
  const Link& link = State();
  return link.client != nullptr && mosquitto_want_write(link.client);
}

void ServiceLink(bool readable, bool writable) {
  Link& link = State();
  if (!link.joined) return;
  if (link.client == nullptr) {
    if (platform::MonotonicNanoseconds() >= link.next_connect) Connect(link);
  } else {
    int rc = MOSQ_ERR_SUCCESS;
    if (readable) rc = mosquitto_loop_read(link.client, 1);
    if (rc == MOSQ_ERR_SUCCESS && (writable || mosquitto_want_write(link.client))) {
      rc = mosquitto_loop_write(link.client, 1);
    }
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(link.client);
    if (rc != MOSQ_ERR_SUCCESS || link.lost || mosquitto_socket(link.client) < 0) {
      Drop(link, rc != MOSQ_ERR_SUCCESS ? mosquitto_strerror(rc) : "disconnected");
    }
  }
  PublishOutbox();
}

void PublishOutbox() {
  Link& link = State();
  if (!link.joined) return;
  ReadOutbox(link);
  if (link.connected && link.client != nullptr) {
    for (Pending& p : link.pending) {
      if (p.mid != 0 || p.acked) continue;
      const int rc =
          mosquitto_publish(link.client, &p.mid, p.topic.c_str(),
                            static_cast<int>(p.payload.size()), p.payload.data(), 1, false);
      if (rc != MOSQ_ERR_SUCCESS) {
        p.mid = 0;
        break;
      }
    }
    if (mosquitto_want_write(link.client)) mosquitto_loop_write(link.client, 1);  // Ignore error
  }
  WriteStatus(link);
}

void StopLink() {
  Link& link = State();
  if (!link.joined) return;
  if (link.client != nullptr) {
    mosquitto_disconnect(link.client);  // Ignore error: the broker keeps the session either way
    mosquitto_destroy(link.client);
    link.client = nullptr;
  }
  link.connected = false;
  link.subscribed = false;
  link.since = platform::DateTimeText();
  WriteStatus(link);
  platform::CloseRecordFile(&link.sent_file);
  platform::CloseRecordFile(&link.received_file);
  platform::CloseRecordFile(&link.status_file);
  mosquitto_lib_cleanup();
}

}  // namespace Router

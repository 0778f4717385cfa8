// The router's link to other computers through an MQTT broker (mosquitto), driven from the
// router's own loop: no threads of its own.
//
// Topics: "vorrik/to/<target>/from/<sender>". Every computer subscribes to its own
// "vorrik/to/<ID>/from/+"; the broker's access list lets an account write only topics that end in
// its own name, so the sender a receiver reads from the topic is the one the broker authenticated.
// Payload of a message: the message id, "/", the id of the message before it for the same
// computer (0 when the sender knows none), one blank, and "<addressee>: <message>".
// Payload of a confirmation, from the receiving router back to the sender on the sender's topic:
// "ack <id>" (every message of this sender up to that id stands in the receiver's input queue)
// or "again <id>" (the same, and a later message came while one before it was missing: send again
// what follows that id). Confirmations go with QoS 0: a lost one is made good by the sender,
// which publishes again what stays unconfirmed.
// Presence: each computer keeps "online" retained on "vorrik/presence/<ID>" while it is connected,
// with "offline" as its last will, which the broker publishes when the computer drops off (its
// connection breaks, or nothing is heard within the keep-alive). Every computer subscribes to all
// of them and keeps what it hears in the presence databank for the main menu.
//
// Sending: a message for another computer is delivered by the drain, exactly once, into the
// outbox file beside the input queue. Its entries are published with QoS 1 in order and kept
// until the receiving router confirms them: a broker that loses them (killed, or at its queue
// limit) costs nothing. What is not confirmed is published again after each new connection, when
// the receiver asks ("again"), and when it is online but has confirmed nothing for a while. A
// record file says how far the outbox is confirmed ("sent OFFSET NEXTID": the entries before
// OFFSET are confirmed, the entry at OFFSET has the id NEXTID and each following one the next
// number). Once everything is confirmed the outbox is emptied. A router killed meanwhile reads
// the outbox again from OFFSET and publishes it again, under the same ids.
// Receiving: each sender's highest delivered id is kept in a record file ("<sender>\t<id>"...); a
// message with an id at or below it has been delivered and is dropped, and one whose previous id
// is above it came before a message that is missing and waits to be sent again. A new message
// becomes a "DO" entry with the sender as its source, delivered as the drain would deliver it:
// the messages of one read of the socket that all go to one queue on this computer are written
// straight into it in one append; otherwise they go into this router's input queue in one append,
// and the drain delivers them. Their acknowledgements and confirmations leave only after it. Just
// before that append the record says what is in flight ("#flight INODE LENGTH SIZE HASH [HOST]"
// and, for each sender, its new and its old id: '#' cannot stand in an ID): a router killed
// between the append and the record that follows it finds at its next start whether those bytes
// stand in that queue, and so delivers every message once.
#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/link/settings.h"
#include "framework/link/topics.h"
#include "framework/platform/clock.h"
#include "framework/platform/event_loop.h"
#include "framework/platform/files.h"
#include "framework/platform/host_stamp.h"
#include "framework/platform/paths.h"
#include "framework/platform/process.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/router/router.h"

namespace Router {
namespace {

// The most packets one service of the link reads before it hands their messages on.
constexpr int kReadsAtOnce = 256;

constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";
constexpr char kAck[] = "ack ";
constexpr char kAgain[] = "again ";
constexpr int64_t kReconnectNanoseconds = 1'000'000'000;
// A computer that is online and has confirmed nothing of what went out to it for this long is
// asked where it stands: the broker may have dropped the last messages without a word (at its
// queue limit), and then no later message shows the receiver the gap.
constexpr int64_t kResendNanoseconds = 2'000'000'000;
// How many unconfirmed messages may be out at the broker for one computer: at most the broker's
// queue limit that scripts/broker sets, halved (down to the least) each time some were lost, and
// grown by one with each confirmation.
constexpr size_t kMostOut = 100000;
constexpr size_t kLeastOut = 10;
// The outbox is emptied once everything in it is confirmed and it has grown to this size: the
// emptying costs three syncs, the confirmations themselves none.
constexpr int64_t kEmptyOutboxBytes = int64_t{256} * 1024;

// An outbox entry that the receiving router has not confirmed yet.
struct Pending {
  int64_t end = 0;  // offset after the entry in the outbox
  int64_t id = 0;
  int64_t previous = 0;  // the id of the entry before it for the same computer; 0: none known
  std::string target;
  std::string body;  // "<addressee>: <message>"
  bool confirmed = false;
};

// What the sender knows of a computer it sends to.
struct Peer {
  std::deque<Pending*> unconfirmed;  // its entries in outbox order, oldest first
  size_t published = 0;              // how many of them went out on this connection
  size_t window = kMostOut;          // how many of them may be out at once
  int64_t last_id = 0;               // the id of the last outbox entry for it read in this run
  int64_t again_after = -1;          // the last "again" request followed, and when
  int64_t again_at = 0;
  int64_t heard_at = 0;  // when it last confirmed something, or was last sent everything again
};

struct Link {
  bool joined = false;
  BrokerSettings settings;
  std::string settings_databank;
  // Its host path as written: the console writes it under that name, and a stat of that path is
  // all a wake-up's look needs (a missing file is not searched for in its folder every time).
  std::string settings_host;
  platform::FileStamp settings_stamp;  // the settings databank as it was read
  std::string queue_host;              // the input queue's host path
  std::string local_id;
  std::string input_queue;
  std::string outbox_host;
  std::string sent_host;
  std::string received_host;
  std::string status_host;
  platform::RecordFile sent_file;
  platform::RecordFile received_file;
  platform::RecordFile status_file;
  std::string status_written;  // the status record as last written: it is written on change only

  mosquitto* client = nullptr;
  bool connected = false;
  bool subscribed = false;  // the broker has confirmed the subscription to this computer's topic
  int subscribe_mid = 0;    // the id of that subscription's request
  std::map<std::string, std::string> presence;  // what the presence databank holds
  bool lost = false;
  int leaving_mid = 0;   // the id of the publish that says this computer goes offline
  bool left = false;     // the broker has acknowledged it
  bool leaving = false;  // the link stops: what is heard of presence is no longer noted
  std::string since;     // when the link last came up or went down
  std::string reason;    // why the link is down, as last seen
  std::string refused;   // the broker's answer to this connection, when it refused it
  int64_t next_connect = 0;
  int64_t last_service = 0;  // when ServiceLink last ran

  int64_t sent_offset = 0;
  int64_t next_id = 0;
  int64_t parsed_offset = 0;  // the outbox is read up to here
  // What the drain appended to the outbox since the last read, and where: read from here rather
  // than from the file again when it is all that is new there.
  int64_t appended_at = -1;
  std::string appended;
  // Outbox entries from the confirmed offset on; references stay valid as both ends change.
  std::deque<Pending> pending;
  std::map<std::string, Peer> peers;
  int64_t unconfirmed = 0;
  std::map<std::string, int64_t> received;  // highest delivered id per sender
  // The received record was written since it was last synced: it reaches the disk before the
  // taken queue that holds those messages is removed (SettleReceived).
  bool received_unsynced = false;
  // The queue of the last direct delivery, held open until the received record past it is on
  // the disk: its reader cannot take the delivery out of it before then, so that after a power
  // cut the flight record still finds it there.
  platform::AppendingFile held;
  // TakesSoFar() when received messages last went into the input queue; -1 when none can wait
  // there. While some may, no message is delivered straight to its queue, where it would pass them.
  int64_t queued_mark = -1;
  // The messages of the current read of the socket, not yet in the input queue.
  std::string incoming;                      // their entries
  std::vector<std::string> incoming_texts;   // the same entries' texts, without their headers
  std::map<std::string, int64_t> accepting;  // the highest ids with them
  std::map<std::string, bool> replies;       // senders to confirm to: true to ask for more again
  int64_t incoming_count = 0;

  int64_t sent = 0;
  int64_t received_count = 0;
  int64_t dropped = 0;
};

Link& State() {
  static Link link;
  return link;
}

void WriteSent(Link& link) {
  platform::WriteRecord(&link.sent_file, "sent " + std::to_string(link.sent_offset) + " " +
                                             std::to_string(link.next_id));  // Ignore error
}

// "<sender>\t<id>" for each sender, apart by tabs: IDs may hold blanks.
std::string ReceivedText(const std::map<std::string, int64_t>& received) {
  std::string record;
  for (const auto& [sender, id] : received) {
    if (!record.empty()) record += '\t';
    record += sender + '\t' + std::to_string(id);
  }
  return record;
}

bool WriteReceived(Link& link) {
  return platform::WriteRecord(&link.received_file, ReceivedText(link.received));
}

// FNV-1a: tells whether the bytes found at a noted place are the ones that were written there.
uint64_t Hash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The flight record: where the append goes (the file's inode and length at its open, and its host
// path when it is not the input queue), its size and hash, and each sender's new and old id.
std::string FlightRecord(const Link& link, const platform::AppendingFile& file,
                         std::string_view bytes, const std::string& host) {
  std::string record = "#flight " + std::to_string(file.inode) + " " +
                       std::to_string(file.length_at_open) + " " + std::to_string(bytes.size()) +
                       " " + std::to_string(Hash(bytes));
  if (!host.empty()) record += " " + host;
  for (const auto& [sender, id] : link.accepting) {
    const auto old = link.received.find(sender);
    record += '\t' + sender + '\t' + std::to_string(id) + '\t' +
              std::to_string(old == link.received.end() ? 0 : old->second);
  }
  return record;
}

// True when `size` bytes with the hash stand in `bytes` from one of its line starts. Senders on
// this computer append to the input queue beside the router, under the same shared lock: one that
// came between the router's open and its append put the router's bytes further on than the
// length noted at the open, whole (an append is one write) and at a line start.
bool StandsAtALineStart(std::string_view bytes, size_t size, uint64_t hash) {
  for (size_t at = 0; at + size <= bytes.size();) {
    if (Hash(bytes.substr(at, size)) == hash) return true;
    const size_t line_end = bytes.find('\n', at);
    if (line_end == std::string_view::npos) break;
    at = line_end + 1;
  }
  return false;
}

// Reads the received record at start. After a flight record, looks whether the append it notes
// stands in the input queue: then its messages count as delivered, else as not delivered (the
// broker sends those again, as their acknowledgements never left).
void ReadReceived(Link& link, const std::string& queue_host) {
  const std::string record = platform::ReadRecord(link.received_host);
  std::istringstream fields(record);
  std::string first;
  std::getline(fields, first, '\t');
  unsigned long long inode = 0, hash = 0;
  long long length = 0, size = 0;
  int used = 0;
  const bool flight = std::sscanf(first.c_str(), "#flight %llu %lld %lld %llu%n", &inode, &length,
                                  &size, &hash, &used) == 4;
  // A flight record that names a host path noted a delivery straight into that queue.
  const std::string direct =
      flight && static_cast<size_t>(used) < first.size() ? first.substr(used + 1) : "";
  bool delivered = false;
  if (flight) {
    // The append is looked for in its queue; for the input queue, in its taken file too when the
    // drain has taken the queue since (a move keeps the inode).
    std::vector<std::string> hosts = {queue_host,
                                      platform::SiblingHostPath(queue_host, "", ".taken")};
    if (!direct.empty()) hosts = {direct};
    bool found = false;  // the file that was appended to is still there
    for (const std::string& host : hosts) {
      uint64_t inode_now = 0;
      int64_t length_now = 0;
      std::string bytes;
      if (platform::HostFileIdentity(host, &inode_now, &length_now) && inode_now == inode) {
        found = true;
        delivered = length_now >= length + size &&
                    platform::ReadHostFileFrom(host, length, &bytes) &&
                    StandsAtALineStart(bytes, static_cast<size_t>(size), hash);
        break;
      }
    }
    WriteRouterLog(std::string("Received messages that were being written when the router "
                               "stopped: ") +
                   (delivered ? direct.empty() ? "they stand in the input queue"
                                               : "they stand in [" + direct + "]"
                    : found || direct.empty()
                        ? "the broker sends them again"
                        : "the broker sends them again; the queue [" + direct +
                              "] was rewritten by its reader while the router was down, so they "
                              "may arrive twice"));
  } else {
    fields.clear();
    fields.str(record);
  }
  std::string sender, id, old;
  while (std::getline(fields, sender, '\t') && std::getline(fields, id, '\t')) {
    if (flight && !std::getline(fields, old, '\t')) break;
    const long long value = std::atoll((flight && !delivered ? old : id).c_str());
    if (value > 0) link.received[sender] = value;
  }
  // Ignore error: the flight record stays and is read again. On the disk before the input queue
  // is taken again, as the flight record's check needs the queue or its taken file.
  if (flight && WriteReceived(link)) platform::SyncRecord(&link.received_file);
}

// "sent" counts the messages that the receivers confirmed, "waiting" those they have not yet;
// while the link is down, "reason" says why, as last seen.
void WriteStatus(Link& link) {
  const bool up = link.connected && link.subscribed;
  std::string record =
      std::string(up ? "connected" : "disconnected") + "\tsince " + link.since + "\tsent " +
      std::to_string(link.sent) + "\treceived " + std::to_string(link.received_count) +
      "\twaiting " + std::to_string(link.unconfirmed) + "\tdropped " + std::to_string(link.dropped);
  if (!up && !link.reason.empty()) record += "\treason " + link.reason;
  // Written when it says something new, not at every wake-up of an idle router.
  if (record == link.status_written) return;
  // Ignore error, and not synced: the status is only shown; one that was not written is tried
  // again next time.
  if (platform::WriteRecord(&link.status_file, record)) link.status_written = std::move(record);
}

// A message id: digits only, from 1 to the largest number held. Anything else (an id too large
// to hold among them) is malformed: taken as the largest, it would make every later message of
// its sender look delivered before.
bool ParseId(std::string_view text, int64_t* id, bool zero_allowed = false) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *id);
  return error == std::errc() && end == text.data() + text.size() && (zero_allowed || *id > 0);
}

// The ids in front of a message's payload: "<id>/<previous> " or, from a sender that names no
// previous id, "<id> "; `used` is where the addressee begins. False when they are malformed.
bool ParseMessageIds(const std::string& payload, int64_t* id, int64_t* previous, size_t* used) {
  const size_t blank = payload.find(' ');
  if (blank == std::string::npos) return false;
  const std::string_view ids = std::string_view(payload).substr(0, blank);
  const size_t slash = ids.find('/');
  *previous = 0;
  if (!ParseId(ids.substr(0, slash), id)) return false;
  if (slash != std::string_view::npos && !ParseId(ids.substr(slash + 1), previous, true)) {
    return false;
  }
  *used = payload.find_first_not_of(' ', blank);
  if (*used == std::string::npos) *used = payload.size();
  return true;
}

// The client library's error as a text; a failed system call's own reason for MOSQ_ERR_ERRNO.
std::string ClientError(int rc, int error_number) {
  if (rc == MOSQ_ERR_ERRNO && error_number != 0) return std::strerror(error_number);
  return mosquitto_strerror(rc);
}

// Notes a computer's presence in the presence databank when it changed.
void NotePresence(Link& link, const std::string& computer, const std::string& state) {
  auto known = link.presence.find(computer);
  if (known != link.presence.end() && known->second == state) return;
  if (Data::SetChecked(PresenceDatabank(), computer, state).ok()) link.presence[computer] = state;
}

void Drop(Link& link, const std::string& why) {
  if (link.client != nullptr) mosquitto_destroy(link.client);
  link.client = nullptr;
  if (link.connected) {
    link.since = platform::DateTimeText();
    WriteRouterLog("Broker connection lost: " + why);
  }
  // The broker's refusal says more than the closed connection that follows it.
  link.reason = link.refused.empty() ? why : link.refused;
  link.refused.clear();
  link.connected = false;
  link.subscribed = false;
  link.lost = false;
  NotePresence(link, link.local_id, kOffline);
  // A new client publishes again whatever is unconfirmed; the receivers drop what came twice.
  for (auto& [computer, peer] : link.peers) peer.published = 0;
  link.next_connect = platform::MonotonicNanoseconds() + kReconnectNanoseconds;
  WriteStatus(link);
}

// Publishes one outbox entry; false when the client did not take it.
bool Publish(Link& link, const Pending& p) {
  const std::string topic = kTopicRoot + p.target + "/from/" + link.local_id;
  const std::string payload =
      std::to_string(p.id) + "/" + std::to_string(p.previous) + " " + p.body;
  return mosquitto_publish(link.client, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                           payload.data(), 1, false) == MOSQ_ERR_SUCCESS;
}

// Publishes once more every unconfirmed entry for a computer that went out before; `lost` when
// some of them were lost on the way, so that fewer go out at once. The first of them names no
// previous id, so that a receiver that lost its record of this sender takes it.
void SendAgain(Link& link, const std::string& computer, bool lost) {
  auto found = link.peers.find(computer);
  if (found == link.peers.end() || found->second.unconfirmed.empty()) return;
  Peer& peer = found->second;
  peer.heard_at = platform::MonotonicNanoseconds();
  if (lost) peer.window = std::max(kLeastOut, std::min(peer.window, peer.published) / 2);
  peer.published = 0;
  peer.unconfirmed.front()->previous = 0;
}

// Publishes once more the last entry that went out to a computer, as a question: a receiver that
// has it confirms it again, one that misses it or one before it asks for them ("again"). A busy
// receiver costs one message, not everything again.
void Probe(Link& link, Peer& peer) {
  peer.heard_at = platform::MonotonicNanoseconds();
  if (peer.published == 0 || peer.published > peer.unconfirmed.size()) return;
  Publish(link, *peer.unconfirmed[peer.published - 1]);  // Ignore error: asked again later
}

// Advances the confirmed offset over the confirmed entries at the front, and empties the outbox
// once everything in it is confirmed.
void AdvanceConfirmed(Link& link) {
  bool moved = false;
  while (!link.pending.empty() && link.pending.front().confirmed) {
    link.sent_offset = link.pending.front().end;
    link.next_id = link.pending.front().id + 1;
    link.pending.pop_front();
    moved = true;
  }
  if (!moved) return;
  // Not synced: an advance that a power cut takes back only publishes confirmed entries again,
  // under the ids they had, and their receiver drops them.
  WriteSent(link);
  if (link.pending.empty() && link.sent_offset >= kEmptyOutboxBytes &&
      platform::HostFileLength(link.outbox_host) == link.sent_offset &&
      link.parsed_offset == link.sent_offset) {
    // The record of the confirmed end first, then the emptying, then the record of the empty
    // outbox, each on the disk before the next: a confirmed offset beyond the outbox's end at the
    // next start means the emptying happened, and the id it names is the next one. So after a
    // power cut, entries published already are never read again under new ids, new ones never
    // from an old offset, and no id is given twice. (An older record on the disk, with the
    // emptying, would give the ids of confirmed entries again, and their receiver would drop
    // the new entries under them.) Ignore errors: only the durability is in doubt.
    platform::SyncRecord(&link.sent_file);
    if (platform::EmptyHostFile(link.outbox_host)) {
      platform::SyncHostFile(link.outbox_host);
      link.sent_offset = 0;
      link.parsed_offset = 0;
      WriteSent(link);
      platform::SyncRecord(&link.sent_file);
    }
  }
}

// A receiving router's confirmation: every message up to `id` stands in its input queue; with
// `again`, it asks for what follows once more (a message before one it got is missing).
void Confirm(Link& link, const std::string& computer, int64_t id, bool again) {
  auto found = link.peers.find(computer);
  if (found == link.peers.end()) return;
  Peer& peer = found->second;
  const int64_t now = platform::MonotonicNanoseconds();
  bool progress = false;
  while (!peer.unconfirmed.empty() && peer.unconfirmed.front()->id <= id) {
    peer.unconfirmed.front()->confirmed = true;
    peer.unconfirmed.pop_front();
    if (peer.published > 0) --peer.published;
    --link.unconfirmed;
    ++link.sent;
    progress = true;
  }
  if (progress) {
    peer.heard_at = now;
    peer.window = std::min(kMostOut, peer.window + 1);
  }
  // Every message that came after the missing one asks the same; one sending again answers them.
  if (again && !(id == peer.again_after && now - peer.again_at < kResendNanoseconds)) {
    peer.again_after = id;
    peer.again_at = now;
    SendAgain(link, computer, /*lost=*/true);
  }
  if (progress) AdvanceConfirmed(link);
}

void OnConnect(mosquitto* client, void*, int rc) {
  Link& link = State();
  if (rc != 0) {
    link.refused =
        std::string("the broker refused the connection: ") + mosquitto_connack_string(rc);
    WriteRouterLog(std::string("The broker refused the connection: ") +
                   mosquitto_connack_string(rc));
    link.lost = true;
    return;
  }
  link.connected = true;
  link.since = platform::DateTimeText();
  link.reason.clear();
  // Everything unconfirmed goes out again on this connection: the computers are heard from anew.
  const int64_t now = platform::MonotonicNanoseconds();
  for (auto& [computer, peer] : link.peers) peer.heard_at = now;
  const std::string topic = InboxTopic(link.local_id);
  mosquitto_subscribe(client, &link.subscribe_mid, topic.c_str(),
                      1);  // Ignore error: the loop sees a lost link
  // Ignore errors: presence only shows in the main menu, and the loop sees a lost link.
  const std::string presence = kPresenceRoot + link.local_id;
  mosquitto_publish(client, nullptr, presence.c_str(), sizeof kOnline - 1, kOnline, 1, true);
  mosquitto_subscribe(client, nullptr, (std::string(kPresenceRoot) + "+").c_str(), 1);
  WriteRouterLog("Connected to the broker [" + link.settings.host + ":" +
                 std::to_string(link.settings.port) + "] as [" + link.local_id + "]");
}

// Only from here on does the broker keep what other computers send to this one.
void OnSubscribe(mosquitto*, void*, int mid, int count, const int* granted) {
  Link& link = State();
  if (mid != link.subscribe_mid) {
    if (count != 1 || granted[0] != 1) {
      WriteRouterLog("The broker refused the subscription to the computers' presence");
    }
    return;
  }
  link.subscribed = count == 1 && granted[0] == 1;
  if (!link.subscribed) {
    link.reason = "the broker refused the subscription to this computer's topic";
    WriteRouterLog("The broker refused the subscription to this computer's topic");
  }
  WriteStatus(link);
}

void OnDisconnect(mosquitto*, void*, int) {
  State().lost = true;
}

void OnPublish(mosquitto*, void*, int mid) {
  Link& link = State();
  if (mid == link.leaving_mid) link.left = true;
}

void OnMessage(mosquitto*, void*, const mosquitto_message* message) {
  Link& link = State();
  const std::string topic = message->topic == nullptr ? "" : message->topic;
  if (topic.starts_with(kPresenceRoot)) {
    // After `zun router leave` it would note again the presence databank that the leave removed.
    if (link.leaving) return;
    const std::string computer = topic.substr(sizeof kPresenceRoot - 1);
    const std::string state(static_cast<const char*>(message->payload),
                            static_cast<size_t>(message->payloadlen > 0 ? message->payloadlen : 0));
    if (TopicLevelOK(computer) && (state == kOnline || state == kOffline)) {
      // A computer that comes online gets from the broker what waited for it. What it does not
      // confirm within a while is sent again: the broker may have lost it (killed, or dropped at
      // its queue limit) while the computer was off.
      const auto known = link.presence.find(computer);
      const bool came = state == kOnline && computer != link.local_id &&
                        (known == link.presence.end() || known->second != kOnline);
      NotePresence(link, computer, state);
      const auto peer = link.peers.find(computer);
      if (came && peer != link.peers.end())
        peer->second.heard_at = platform::MonotonicNanoseconds();
    }
    return;
  }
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
  const bool again = payload.starts_with(kAgain);
  if (again || payload.starts_with(kAck)) {
    int64_t confirmed = 0;
    const size_t word = again ? sizeof kAgain - 1 : sizeof kAck - 1;
    if (ParseId(std::string_view(payload).substr(word), &confirmed, true)) {
      Confirm(link, sender, confirmed, again);
    } else {
      WriteRouterLog("From [" + sender + "] to [" + link.local_id +
                     "]: dropped, a malformed confirmation");
    }
    return;
  }
  int64_t id = 0, previous = 0;
  size_t used = 0;
  if (!ParseMessageIds(payload, &id, &previous, &used)) {
    ++link.dropped;
    const bool digits = !payload.empty() && payload[0] >= '0' && payload[0] <= '9';
    WriteRouterLog("From [" + sender + "] to [" + link.local_id + "]: dropped, " +
                   (digits ? "a malformed message id" : "a message without a message id"));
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
  if (link.incoming.empty() && link.replies.empty()) link.accepting = link.received;
  const auto seen = link.accepting.find(sender);
  const int64_t last = seen == link.accepting.end() ? 0 : seen->second;
  if (id <= last) {
    WriteRouterLog("From [" + sender + "] to [" + link.local_id + "]: message " +
                   std::to_string(id) + " was delivered before; dropped");
    link.replies.emplace(sender, false);  // its confirmation may have been lost
    return;
  }
  if (previous > last) {
    // Taken, it would make the missing message look delivered before when it comes.
    WriteRouterLog("From [" + sender + "] to [" + link.local_id + "]: message " +
                   std::to_string(id) + " came before message " + std::to_string(previous) +
                   "; dropped, the sender sends both again");
    link.replies[sender] = true;
    return;
  }
  std::string source = sender;
  link.incoming_texts.push_back(File::AddSourceHeader(source, "DO " + payload.substr(used)));
  link.incoming += File::FormatEntry(File::NewEntryHeader(), link.incoming_texts.back());
  link.accepting[sender] = id;
  link.replies.emplace(sender, false);
  ++link.incoming_count;
}

// Tells each sender of the last read how far its messages stand in the input queue.
void SendReplies(Link& link) {
  for (const auto& [sender, again] : link.replies) {
    const auto found = link.received.find(sender);
    const std::string payload =
        (again ? kAgain : kAck) + std::to_string(found == link.received.end() ? 0 : found->second);
    const std::string topic = kTopicRoot + sender + "/from/" + link.local_id;
    // QoS 0: a confirmation that the broker loses (the sender is away, or the broker restarts)
    // costs nothing, as the sender publishes again what it has not heard of, on its next
    // connection or after a while, and is confirmed again then; the broker's own acknowledgements
    // of it would double the packets of every confirmation. Ignore error: as a lost one.
    mosquitto_publish(link.client, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                      payload.data(), 0, false);
  }
  link.replies.clear();
}

// Syncs the received record and lets go the queue of the last direct delivery, which it is past.
void SyncReceived(Link& link) {
  // Ignore error: only the durability is in doubt.
  if (link.received_unsynced) platform::SyncRecord(&link.received_file);
  link.received_unsynced = false;
  if (link.held.fd.IsOpen()) platform::CloseAppending(&link.held);  // Ignore error: synced
}

// Writes the flight record of an append of `bytes` to `file` ("" for `host`: the input queue) and
// waits until it is on the disk; false when it is not. Any earlier record is past then.
bool NoteFlight(Link& link, const platform::AppendingFile& file, std::string_view bytes,
                const std::string& host) {
  const bool noted =
      platform::WriteRecord(&link.received_file, FlightRecord(link, file, bytes, host)) &&
      platform::SyncRecord(&link.received_file);
  link.received_unsynced = !noted;
  if (link.held.fd.IsOpen()) platform::CloseAppending(&link.held);  // Ignore error: synced
  return noted;
}

// Delivers the messages of the last read straight into their addressee's queue, as the drain
// would from the input queue (the same entries, log records and counts), when every one of them
// goes to one queue on this computer or is dropped, and no received message can wait in the input
// queue before them. false when they go through the input queue: nothing of them is written then.
// This spares each received message a second append, a take and a drain, with their syncs.
bool DeliverDirectly(Link& link) {
  if (link.queued_mark >= 0) {
    if (!TakesRoutedAfter(link.queued_mark) &&
        (platform::HostFileLength(link.queue_host) > 0 ||
         platform::HostFileLength(platform::SiblingHostPath(link.queue_host, "", ".taken")) >= 0)) {
      return false;
    }
    link.queued_mark = -1;
  }
  const std::string local_id = STATUS::RetrieveLocalID();
  QueueLookups lookups;
  std::vector<Delivery> deliveries;
  size_t first = 0;  // the first one delivered; deliveries.size() while there is none
  for (const std::string& text : link.incoming_texts) {
    Delivery d = ReadEntry(text, local_id);
    FindQueue(link.input_queue, &lookups, &d);
    if (d.dropped.empty() &&
        (d.remote || (first < deliveries.size() && d.host != deliveries[first].host))) {
      return false;
    }
    if (first == deliveries.size() && !d.dropped.empty()) ++first;
    deliveries.push_back(std::move(d));
  }
  platform::AppendingFile file;
  if (first < deliveries.size()) {
    // The queue is opened where its name stands as written; only a queue that is not there is
    // mapped in full, and made. One that cannot be written goes through the input queue: the
    // drain waits for room, or says why it drops the messages.
    std::string host = deliveries[first].host;
    bool ok = platform::OpenAppending(host, &file, /*create=*/false).ok();
    if (!ok) {
      host = platform::HostPath(File::ResolveInterfacePath(deliveries[first].queue));
      ok = platform::OpenAppending(host, &file).ok();
    }
    // A host path that the record cannot hold goes through the input queue too.
    if (!ok || host.find_first_of("\t\r\n") != std::string::npos) return false;
    const std::string header = File::NewEntryHeader();
    std::string bytes;
    for (const Delivery& d : deliveries) {
      if (d.dropped.empty()) bytes += File::FormatEntry(header, d.text);
    }
    // The flight record is on the disk before the append, and the append before the
    // acknowledgements leave, as for the input queue. Ignore error of the sync: the bytes are
    // written, and only their durability is in doubt.
    if (!NoteFlight(link, file, bytes, host) || !platform::AppendBytes(&file, bytes).ok())
      return false;
    platform::SyncAppending(&file);
  }
  std::vector<std::string> records;
  int64_t delivered = 0;
  for (const Delivery& d : deliveries) {
    records.push_back(Record(d, d.dropped.empty() ? Delivered(d) : d.dropped));
    if (d.dropped.empty()) ++delivered;
  }
  WriteRouterLogRecords(records);
  CountDelivered(delivered, static_cast<int64_t>(deliveries.size()) - delivered);
  if (file.fd.IsOpen()) link.held = std::move(file);
  return true;
}

// Writes the messages of the last read into their addressee's queue (DeliverDirectly) or else
// into the input queue in one append, noting their ids before and after it. false when they could
// not be written: the connection is then dropped before their acknowledgements leave, and the
// broker sends them again.
bool WriteIncoming(Link& link) {
  if (link.incoming.empty()) {
    if (link.client != nullptr) SendReplies(link);
    return true;
  }
  bool written = DeliverDirectly(link);
  // The host path found at start, looked up again when it no longer opens.
  const bool direct = written;
  platform::AppendingFile file;
  if (!direct) {
    written = platform::OpenAppending(link.queue_host, &file).ok();
    if (!written) {
      link.queue_host = platform::HostPath(File::ResolveInterfacePath(link.input_queue));
      written = platform::OpenAppending(link.queue_host, &file).ok();
    }
  }
  const std::string& host = link.queue_host;
  // The flight record is on the disk before the append (after a power cut, bytes in the queue are
  // never taken for new), and the append before the acknowledgements leave (a sender never drops
  // what a power cut took from this computer). The record of the new ids that follows is not
  // synced here: while the flight record is the one on the disk, the next start finds the append
  // in the input queue or its taken file and counts the new ids all the same. It reaches the disk
  // before the taken file that holds these messages is removed (SettleReceived), or with the next
  // flight record, which names them as the old ids.
  if (!direct && written) {
    written = NoteFlight(link, file, link.incoming, "") &&
              platform::AppendBytes(&file, link.incoming).ok();
    // Ignore error: the bytes are written, and only their durability is in doubt.
    if (written) platform::SyncAppending(&file);
    written = platform::CloseAppending(&file) && written;
    // Until a take of the input queue is routed, later messages go there too, behind these.
    if (written) link.queued_mark = TakesSoFar();
  }
  if (written) {
    link.received = link.accepting;
    link.received_count += link.incoming_count;
  }
  // After a failure the record goes back to what was delivered before. Ignore error: a flight
  // record left behind is checked at the next start. Synced at the end of the router's turn
  // (SettleReceived), and the queue of a direct delivery held open until then.
  link.received_unsynced = WriteReceived(link) || link.received_unsynced;
  link.incoming.clear();
  link.incoming_texts.clear();
  link.incoming_count = 0;
  // Confirmed only once they stand in the input queue.
  if (written) SendReplies(link);
  link.replies.clear();
  if (!written) {
    WriteRouterLog("Cannot write received messages into the input queue [" + host +
                   "]; the broker sends them again");
    Drop(link, "the input queue could not be written");
  }
  return written;
}

void Connect(Link& link) {
  link.next_connect = platform::MonotonicNanoseconds() + kReconnectNanoseconds;
  link.refused.clear();
  std::string password;
  if (!ReadPassword(link.settings.password_file, &password)) {
    WriteRouterLog("Cannot read the password file [" + link.settings.password_file + "]");
    link.reason = "cannot read the password file [" + link.settings.password_file + "]";
    WriteStatus(link);
    return;
  }
  // The client id is the computer's: the broker keeps its session, and what waits for it, by it.
  // (The broker ties each account to the client id of its own name, so that no other account can
  // take this session over.)
  link.client = mosquitto_new(link.local_id.c_str(), false, nullptr);
  if (link.client == nullptr) {
    link.reason = "the broker's client library cannot make a client";
    WriteStatus(link);
    return;
  }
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
  const std::string presence = kPresenceRoot + link.local_id;
  if (rc == MOSQ_ERR_SUCCESS) {
    rc = mosquitto_will_set(link.client, presence.c_str(), sizeof kOffline - 1, kOffline, 1, true);
  }
  if (rc == MOSQ_ERR_SUCCESS && !link.settings.tls_ca.empty()) {
    rc = mosquitto_tls_set(link.client, link.settings.tls_ca.c_str(), nullptr, nullptr, nullptr,
                           nullptr);
  }
  int error_number = 0;
  if (rc == MOSQ_ERR_SUCCESS) {
    errno = 0;
    rc = mosquitto_connect_async(link.client, link.settings.host.c_str(), link.settings.port,
                                 link.settings.keep_alive);
    error_number = errno;
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    mosquitto_destroy(link.client);
    link.client = nullptr;
    link.reason = "cannot reach the broker [" + link.settings.host + ":" +
                  std::to_string(link.settings.port) + "]: " + ClientError(rc, error_number);
    WriteStatus(link);
  }
}

// Reads the outbox entries that came since the last look into the list of pending ones.
void ReadOutbox(Link& link) {
  const int64_t length = platform::HostFileLength(link.outbox_host);
  std::string content;
  const bool noted = link.appended_at == link.parsed_offset &&
                     link.appended_at + static_cast<int64_t>(link.appended.size()) == length;
  if (noted) content = std::move(link.appended);
  link.appended_at = -1;
  link.appended.clear();
  if (length <= link.parsed_offset) return;
  // Only what came since the last look: the outbox grows while the broker is slow or away.
  if (!noted && !platform::ReadHostFileFrom(link.outbox_host, link.parsed_offset, &content)) {
    return;
  }
  size_t at = 0;
  std::string text;
  while (at < content.size()) {
    const size_t before = at;
    if (!File::NextEntry(content, &at, &text) || at == before) break;
    if (text.empty()) continue;
    // An entry: the target computer on its first line, "<addressee>: <message>" after it.
    const size_t line_end = text.find("\r\n");
    if (line_end == std::string::npos) continue;
    Pending p;
    p.end = link.parsed_offset + static_cast<int64_t>(at);
    p.id = link.pending.empty() ? link.next_id : link.pending.back().id + 1;
    p.target = text.substr(0, line_end);
    p.body = File::TrimLineBreaks(text.substr(line_end + 2));
    // Chained to the entry before it for the same computer, so that the receiver sees a gap.
    Peer& peer = link.peers[p.target];
    p.previous = peer.last_id;
    peer.last_id = p.id;
    if (peer.unconfirmed.empty()) peer.heard_at = platform::MonotonicNanoseconds();
    link.pending.push_back(std::move(p));
    peer.unconfirmed.push_back(&link.pending.back());
    ++link.unconfirmed;
  }
  link.parsed_offset += static_cast<int64_t>(at);
}

}  // namespace

std::string OutboxFileName(const std::string& queue) {
  return File::ResolveInterfacePath(queue) + ".outbox";
}

void SettleReceived() {
  Link& link = State();
  if (link.received_unsynced || link.held.fd.IsOpen()) SyncReceived(link);
}

void NoteOutboxAppend(int64_t offset, const std::string& bytes) {
  Link& link = State();
  if (!link.joined) return;
  if (link.appended_at >= 0 &&
      link.appended_at + static_cast<int64_t>(link.appended.size()) == offset) {
    link.appended += bytes;
    return;
  }
  link.appended_at = offset;
  link.appended = bytes;
}

bool StartLink(const std::string& input_queue) {
  Link& link = State();
  link = Link();  // a link started again begins afresh
  // Named once: the router looks at its stamp at every wake-up. The stamp first: a change made
  // while the settings are read is seen at the next look.
  link.settings_databank = SettingsDatabank();
  link.settings_host = platform::HostPath(link.settings_databank);
  link.settings_stamp = platform::GetHostFileStamp(link.settings_host);
  Data::Decache(link.settings_databank);
  link.joined = ReadBrokerSettings(&link.settings);
  if (!link.joined) return false;
  link.local_id = platform::Trim(STATUS::RetrieveLocalID());
  link.input_queue = input_queue;
  const std::string queue_host = platform::HostPath(File::ResolveInterfacePath(input_queue));
  link.queue_host = queue_host;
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
  // Received messages that an earlier run left in the input queue go before any that this run
  // delivers straight to their queues.
  link.queued_mark = TakesSoFar();
  WriteSent(link);
  ReadReceived(link, queue_host);
  // What waits in the outbox is known before the first confirmation can come.
  ReadOutbox(link);
  mosquitto_lib_init();
  link.since = platform::DateTimeText();
  WriteStatus(link);
  Connect(link);
  return true;
}

namespace {

// True when the broker settings changed since StartLink read them (`zun router join`, `leave`).
bool LinkSettingsChanged() {
  const Link& link = State();
  if (link.settings_host.empty())
    return !(platform::GetFileStamp(SettingsDatabank()) == link.settings_stamp);
  return !(platform::GetHostFileStamp(link.settings_host) == link.settings_stamp);
}

}  // namespace

bool FollowLinkSettings(const std::string& input_queue) {
  if (!LinkSettingsChanged()) return State().joined;
  StopLink();
  return StartLink(input_queue);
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

int64_t LinkDeadline() {
  const Link& link = State();
  if (!link.joined) return platform::kNoDeadline;
  if (link.client == nullptr) return link.next_connect;
  // A quarter of the keep-alive: the ping goes out well before the broker would give up on us.
  return link.last_service + int64_t{link.settings.keep_alive} * 250'000'000;
}

bool ServiceLink(bool readable, bool writable) {
  Link& link = State();
  if (!link.joined) return false;
  link.last_service = platform::MonotonicNanoseconds();
  // Nothing is taken from a link whose settings changed: after `zun router leave` it would note
  // again the presence of computers that the leave removed. The link follows the new settings.
  if (readable && LinkSettingsChanged()) {
    const std::string input_queue = link.input_queue;  // StartLink begins the state afresh
    FollowLinkSettings(input_queue);
    return true;
  }
  const int64_t received_before = link.received_count;
  if (link.client == nullptr) {
    if (platform::MonotonicNanoseconds() >= link.next_connect) Connect(link);
  } else {
    int rc = MOSQ_ERR_SUCCESS;
    int error_number = 0;  // the reason of a failed system call, as the client left it
    if (readable) {
      errno = 0;
      rc = mosquitto_loop_read(link.client, 1);
      error_number = errno;
    }
    // What has arrived meanwhile is read as well, so that one append to the input queue and one
    // drain carry every message of a burst. (Ending at the first read that finds the socket
    // empty, without this look, took four times the system calls in a burst both ways.)
    for (int more = 0; readable && rc == MOSQ_ERR_SUCCESS && more < kReadsAtOnce; ++more) {
      const int socket = mosquitto_socket(link.client);
      if (socket < 0 || !platform::WaitForFolderOrSocket("", socket, false, 0).socket_readable)
        break;
      errno = 0;
      rc = mosquitto_loop_read(link.client, 1);
      error_number = errno;
    }
    // The acknowledgements of what was read leave with the next write, so only once the
    // messages stand in the input queue.
    if (!WriteIncoming(link)) {
      PublishOutbox();
      return true;
    }
    if (rc == MOSQ_ERR_SUCCESS && (writable || mosquitto_want_write(link.client))) {
      rc = mosquitto_loop_write(link.client, 1);
      error_number = errno;
    }
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(link.client);
    if (rc != MOSQ_ERR_SUCCESS || link.lost || mosquitto_socket(link.client) < 0) {
      Drop(link, rc != MOSQ_ERR_SUCCESS ? ClientError(rc, error_number) : "disconnected");
    }
  }
  if (link.connected && link.subscribed) {
    // The broker may drop a message without a word (at its queue limit): a computer that is
    // online and has confirmed nothing for a while is asked where it stands.
    const int64_t now = platform::MonotonicNanoseconds();
    for (auto& [computer, peer] : link.peers) {
      const auto presence = link.presence.find(computer);
      if (peer.published > 0 && now - peer.heard_at > kResendNanoseconds &&
          presence != link.presence.end() && presence->second == kOnline) {
        Probe(link, peer);
      }
    }
  }
  PublishOutbox();
  return link.received_count != received_before;
}

void PublishOutbox() {
  Link& link = State();
  if (!link.joined) return;
  ReadOutbox(link);
  if (link.connected && link.client != nullptr) {
    // Each computer gets its entries in order, as many at once as its window lets out.
    for (auto& [computer, peer] : link.peers) {
      while (peer.published < peer.unconfirmed.size() && peer.published < peer.window &&
             Publish(link, *peer.unconfirmed[peer.published])) {
        ++peer.published;
      }
    }
    if (mosquitto_want_write(link.client)) mosquitto_loop_write(link.client, 1);  // Ignore error
  }
  WriteStatus(link);
}

void StopLink() {
  Link& link = State();
  if (!link.joined) return;
  if (link.client != nullptr && link.connected) {
    // A clean disconnect sends no last will: this computer says itself that it goes.
    const std::string presence = kPresenceRoot + link.local_id;
    link.left = false;
    link.leaving = true;
    if (mosquitto_publish(link.client, &link.leaving_mid, presence.c_str(), sizeof kOffline - 1,
                          kOffline, 1, true) == MOSQ_ERR_SUCCESS) {
      // Its acknowledgement comes after everything the broker sent before it (this computer's own
      // "offline" among them, as it hears every presence): once it is read, the socket holds
      // nothing unread, and its close is a clean one. A socket closed with bytes unread is reset,
      // and the broker, its last packets lost, takes the computer for gone (and logs "out of
      // memory"). Messages read meanwhile go into the input queue as ever.
      const int64_t end = platform::MonotonicNanoseconds() + kReconnectNanoseconds;
      while (link.client != nullptr && !link.left && platform::MonotonicNanoseconds() < end) {
        const platform::FolderOrSocket ready = platform::WaitForFolderOrSocket(
            "", mosquitto_socket(link.client), mosquitto_want_write(link.client), 50);
        int rc = MOSQ_ERR_SUCCESS;
        if (ready.socket_readable) rc = mosquitto_loop_read(link.client, 1);
        if (!WriteIncoming(link) || link.client == nullptr) break;
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(link.client)) {
          rc = mosquitto_loop_write(link.client, 1);
        }
        if (rc != MOSQ_ERR_SUCCESS) break;
      }
    }  // Ignore error: the will is published when the link breaks
  }
  if (link.client != nullptr) {
    mosquitto_disconnect(link.client);  // Ignore error: the broker keeps the session either way
    // The client queues its packets: write them out before the socket closes.
    for (int round = 0; round < 100 && mosquitto_want_write(link.client); ++round) {
      if (mosquitto_loop_write(link.client, 1) != MOSQ_ERR_SUCCESS) break;
    }
    mosquitto_destroy(link.client);
    link.client = nullptr;
  }
  link.connected = false;
  link.subscribed = false;
  link.since = platform::DateTimeText();
  // After `zun router leave` the presence databank is gone with the settings, and stays gone.
  if (platform::GetFileStamp(link.settings_databank).length >= 0) {
    NotePresence(link, link.local_id, kOffline);
  }
  WriteStatus(link);
  SettleReceived();
  platform::CloseRecordFile(&link.sent_file);
  platform::CloseRecordFile(&link.received_file);
  platform::CloseRecordFile(&link.status_file);
  mosquitto_lib_cleanup();
}

}  // namespace Router

// The message router ZunRouter: the one reader of the input queue that "C:\FileLoc" names under
// "ZUNC PO Input". It delivers each message into the input queue of the program that the message
// names and keeps "Router.log" in its program folder.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/link/router_state.h"
#include "framework/link/settings.h"
#include "framework/link/topics.h"

namespace Router {

inline constexpr const char* kAppName = Link::kRouterAppName;

// The link's settings, topics and state record live in framework/link, shared with the console
// and the main menu.
using Link::BrokerSettings;
using Link::InboxTopic;
using Link::kPresenceRoot;
using Link::kTopicRoot;
using Link::LockName;
using Link::PresenceDatabank;
using Link::ReadBrokerSettings;
using Link::ReadPassword;
using Link::RouterState;
using Link::SettingsDatabank;
using Link::StateName;
using Link::StateRecord;
using Link::TopicLevelOK;

// Set-up. The registered input queue; when none is registered, a queue in the interface temp
// directory is registered first.
std::string InputQueue();
// Writes the host's name as "Local ID" into STATUS when STATUS holds none.
void EnsureLocalID();

// What becomes of one entry of the input queue.
struct Delivery {
  std::string source;     // the sending computer
  std::string computer;   // the target computer
  std::string addressee;  // the app name before the message's ":"
  std::string text;       // the addressee's entry: source header and message
  std::string queue;      // the addressee's queue as registered
  std::string host;       // its host path
  std::string dropped;    // why the entry is dropped, as the log says it; "" when delivered
  bool remote = false;    // for another computer: goes to the broker's outbox
};
// The addressees' queues looked up during one wake-up, by addressee in capitals.
struct QueueLookup {
  std::string queue;
  std::string host;
  std::string dropped;
};
struct QueueLookups {
  std::map<std::string, QueueLookup> by_addressee;
  bool link_followed = false;  // the broker settings were looked at for this wake-up's entries
};

// Reads the text of one entry (source header and one command line): who sent it, for whom and
// the entry the addressee gets, or why it is dropped. Looks nothing up.
Delivery ReadEntry(const std::string& text, const std::string& local_id);
// Finds the addressee's queue for an entry that is not dropped, looking each addressee up once.
// Before the first entry for another computer, the link follows changed broker settings.
void FindQueue(const std::string& input_queue, QueueLookups* lookups, Delivery* d);
// The log record of an entry with its outcome.
std::string Record(const Delivery& d, const std::string& outcome);
std::string Delivered(const Delivery& d);
std::string CouldNotWrite(const Delivery& d);

// Routes the text of one entry taken from the input queue: delivers it or drops it, and returns
// the text of its log record.
std::string RouteEntry(const std::string& text, const std::string& input_queue);

// Takes the whole input queue in one move to a file of the router's own beside it, routes its
// entries in order, noting after each delivery how far it got, and deletes that file at the end;
// what an earlier run left unfinished is routed first, from where it stopped. Goes on until the
// queue is empty or a termination request arrives. True when it routed anything.
bool DrainQueue(const std::string& queue);
// What this run's drains did with the messages they routed.
struct DrainCounts {
  int64_t delivered = 0;  // written into a queue on this computer
  int64_t forwarded = 0;  // handed to the outbox for other computers
  int64_t dropped = 0;    // dropped, the log says why
};
const DrainCounts& Counts();
// Counts messages that the link delivered straight into their queues, or dropped, as the drain's.
void CountDelivered(int64_t delivered, int64_t dropped);
// How many takes of the input queue this run has made, and whether a take made after the first
// `takes` of them has been routed to its end: then everything in the queue by that moment is.
int64_t TakesSoFar();
bool TakesRoutedAfter(int64_t takes);
// True while the routing waits for room in a queue (a full disk): it is tried again after a
// while, from the message that did not fit.
bool WaitingForRoom();
// Closes the progress file that DrainQueue keeps open, and deletes it unless a taken queue that
// a stopped drain left needs it.
void EndDraining();
// The router's own files beside the queue: the taken queue and the note of how far it got.
std::string TakenFileName(const std::string& queue);
std::string ProgressFileName(const std::string& queue);

// The link to other computers through an MQTT broker (link.cc), when `zun router join` has
// given this computer broker settings. Starts connecting; false without settings (or when they
// cannot be used), and the router then delivers on this computer only.
bool StartLink(const std::string& input_queue);
// Starts the link again (or stops it) when its settings changed since it started, so that a
// message sent right after `zun router join` goes out; true when the link runs.
bool FollowLinkSettings(const std::string& input_queue);
// True when the link runs: messages for other computers go into the outbox.
bool LinkJoined();
// True when a computer ID can be a target of the link.
bool LinkTargetOK(const std::string& computer);
// The outbox beside the input queue: messages for other computers until the broker has them.
std::string OutboxFileName(const std::string& queue);
// The connection's socket (-1 while there is none), and whether it has bytes to send.
int LinkSocket();
bool LinkWantsWrite();
// The moment by which ServiceLink must run even when the socket stays quiet (to connect again, or
// to keep the connection alive); platform::kNoDeadline when the link does not run.
int64_t LinkDeadline();
// Reads and writes what the socket allows, keeps the connection alive or makes a new one, and
// publishes new outbox entries. True when it wrote messages into the input queue or followed
// changed settings: the queue wants a drain then; otherwise it has not changed.
bool ServiceLink(bool readable, bool writable);
// Publishes the outbox entries that came since the last call.
void PublishOutbox();
// Tells the link which bytes the drain has just appended to the outbox, at which offset: the
// next PublishOutbox takes them from here when the outbox's length says they are all that came.
void NoteOutboxAppend(int64_t offset, const std::string& bytes);
// Puts the record of the received messages' ids on the disk when it was written since its last
// sync: the drain calls it before it removes a taken queue, which may hold those messages.
void SettleReceived();
// Disconnects; the broker keeps this computer's session and its waiting messages.
void StopLink();

struct Options {
  bool once = false;       // drain the queue once and return
  bool poll_only = false;  // never wake on file changes, only poll
  // The poll interval; 0: the default, a slow backstop of the wake-up on file changes, or a
  // second with poll_only.
  int poll_milliseconds = 0;
};
// Routes messages until a termination request arrives (or, with `once`, until the queue is empty).
void Run(const Options& options);

// Appends a record to "Router.log" in the program folder, kept open while it is the file at its
// name, which each write looks at, so that a log moved away (rotated) is followed at once; past a
// megabyte the log becomes "Router.log.x" and a new one begins. The same records go to standard
// error too (for a service manager's journal), unless LogToStandardError(false) was called.
void WriteRouterLog(const std::string& text);
void WriteRouterLogRecords(const std::vector<std::string>& texts);
void LogToStandardError(bool on);

// Starts the state record that `zun router status` reads (router_state.h): this run's start, and
// no messages yet. false when it cannot be written.
bool StartStateRecord();
// Writes the record anew when the counts have changed since the last write.
void UpdateStateRecord();
void EndStateRecord();

}  // namespace Router

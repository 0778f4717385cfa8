// Routing one entry of the input queue: "DO msg" and "SENDTO [ID] msg" for this computer go into
// the queue that "C:\FileLoc" names under the addressee + " interface". No path is ever made from
// a message's text.
#include <string>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/router/router.h"

namespace Router {
namespace {

bool IsLocalComputer(const std::string& id, const std::string& local_id) {
  const std::string trimmed = platform::Trim(id);
  return trimmed.empty() || trimmed == "0.0.0.0" ||
         platform::UpperCase(trimmed) == platform::UpperCase(platform::Trim(local_id));
}

// Both names are resolved and upper-cased before comparing, so different letter case or forms of
// one file still count as the same.
bool SameFile(const std::string& a, const std::string& b) {
  return platform::UpperCase(File::ResolveInterfacePath(a)) ==
         platform::UpperCase(File::ResolveInterfacePath(b));
}

}  // namespace

std::string Record(const Delivery& d, const std::string& outcome) {
  return "From [" + d.source + "] to [" + d.computer + "] for [" + d.addressee + "]: " + outcome;
}

// Parses only and touches no file. A failure is given as the text of dropped; a good entry gets
// either the outbox text (remote) or the text with a source header for a local queue.
Delivery ReadEntry(const std::string& text, const std::string& local_id) {
  Delivery d;
  std::string body;
  // With a header, the source comes from it and the body is the rest. Without one, the whole text
  // less its line breaks is the body and the source is empty, so it becomes the local ID below.
  if (File::HasSourceHeader(text)) {
    const Data::LinePair pair = File::ParseSourceHeader(text);
    d.source = pair.Key;
    body = pair.Value;
  } else {
    body = File::TrimLineBreaks(text);
  }
  // A sender that names no computer is this one.
  if (d.source.empty() || platform::Trim(d.source) == "0.0.0.0") d.source = local_id;

  // The command line: "DO " + message, or "SENDTO [" + computer + "] " + message.
  const size_t word_end = body.find_first_of(" \r\n[");
  const std::string word = platform::UpperCase(body.substr(0, word_end));
  std::string rest;
  if (body.empty()) {
    d.dropped = "dropped, no command line";
    return d;
  } else if (word == "DO") {
    d.computer = local_id;
    // Rest starts after the one separator character. "DO" alone has no end, so rest is "" and the
    // entry is dropped below as empty text.
    rest = word_end == std::string::npos ? "" : body.substr(word_end + 1);
  } else if (word == "SENDTO") {
    // The '[' is searched for from the end of the word. When the word reached the end of the body,
    // no '[' is found and the entry is malformed.
    const size_t open = body.find('[', word_end);
    const size_t close = open == std::string::npos ? open : body.find(']', open);
    if (close == std::string::npos ||
        platform::Trim(body.substr(word_end, open - word_end)) != "") {
      d.dropped = "dropped, malformed SENDTO command";
      return d;
    }
    // The computer is kept as written, blanks included, for the record. IsLocalComputer trims it
    // when comparing.
    d.computer = body.substr(open + 1, close - open - 1);
    rest = body.substr(close + 1);
  } else {
    // The word is quoted as written, not upper-cased.
    d.dropped = "dropped, unknown command word [" + body.substr(0, word_end) + "]";
    return d;
  }

  // The first colon splits the entry, so later colons stay in the message: "City: a:b" gives
  // addressee City and message "a:b".
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) {
    // A rest of blanks only counts as empty text; any other rest without a colon gets its own
    // reason.
    d.dropped =
        platform::Trim(rest).empty() ? "dropped, empty text" : "dropped, no \":\" in the message";
    return d;
  }
  d.addressee = platform::Trim(rest.substr(0, colon));
  const std::string message = platform::Trim(rest.substr(colon + 1));
  if (d.addressee.empty()) {
    d.dropped = "dropped, no addressee before \":\"";
  } else if (message.empty() || File::TrimLineBreaks(message).empty()) {
    d.dropped = "dropped, empty text";
  } else if (!IsLocalComputer(d.computer, local_id)) {
    // The outbox entry: the target computer, then "<addressee>: <message>".
    d.remote = true;
    d.text = platform::Trim(d.computer) + "\r\n" + d.addressee + ": " + message;
  } else {
    std::string source = d.source;
    d.text = File::AddSourceHeader(source, message);
  }
  return d;
}

// Leaves an entry that is already dropped as it is. A remote entry is checked against the link and
// gets the outbox. A local one gets the queue registered for its addressee, taken from lookups
// when already known.
void FindQueue(const std::string& input_queue, QueueLookups* lookups, Delivery* d) {
  if (!d->dropped.empty()) return;
  if (d->remote) {
    // The link settings are followed at most once per lookups, at its first remote entry, so local
    // entries before it are not held back.
    if (!lookups->link_followed) {
      FollowLinkSettings(input_queue);
      lookups->link_followed = true;
    }
    if (!LinkJoined()) {
      d->dropped = "dropped, delivery to other computers is not available yet";
    } else if (!LinkTargetOK(d->computer)) {
      d->dropped = "dropped, the computer ID cannot name a topic of the broker";
    } else {
      d->queue = OutboxFileName(input_queue);
      d->host = platform::HostPathAsWritten(OutboxFileName(input_queue));
    }
    return;
  }
  // Keys are compared without regard to case: one lookup per addressee and wake-up.
  const std::string key = platform::UpperCase(d->addressee);
  auto found = lookups->by_addressee.find(key);
  if (found == lookups->by_addressee.end()) {
    QueueLookup lookup;
    // The addressee is only ever a databank key. An addressee such as "..\..\evil" finds no
    // registration and names no file.
    lookup.queue = Data::Query(Data::master::kDatabank, Data::master::InterfaceKey(d->addressee));
    if (lookup.queue.empty()) {
      lookup.dropped = "dropped, no input queue registered";
    } else if (SameFile(lookup.queue, input_queue)) {
      lookup.dropped = "dropped, the addressee's queue is the router's own input queue";
    } else {
      // Where the name stands as written; the delivery maps it in full when no file is there.
      lookup.host = platform::HostPathAsWritten(File::ResolveInterfacePath(lookup.queue));
    }
    // Failed lookups are cached as well, so each further entry for the same addressee in this
    // lookups costs no databank query.
    found = lookups->by_addressee.emplace(key, lookup).first;
  }
  d->queue = found->second.queue;
  d->host = found->second.host;
  d->dropped = found->second.dropped;
}

// Routes one entry with fresh lookups. A write that fails becomes a dropped record naming the
// queue, rather than an error.
std::string RouteEntry(const std::string& text, const std::string& input_queue) {
  QueueLookups lookups;
  Delivery d = ReadEntry(text, STATUS::RetrieveLocalID());
  FindQueue(input_queue, &lookups, &d);
  if (!d.dropped.empty()) return Record(d, d.dropped);
  if (!File::WriteEntryChecked(d.queue, d.text).ok()) return Record(d, CouldNotWrite(d));
  return Record(d, Delivered(d));
}

std::string Delivered(const Delivery& d) {
  if (d.remote) return "handed to the outbox for the broker";
  return "delivered into [" + d.queue + "]";
}

std::string CouldNotWrite(const Delivery& d) {
  return "dropped, its queue [" + d.queue + "] could not be written";
}

}  // namespace Router

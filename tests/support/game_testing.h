// Helpers for the game's program and window tests: databanks written as a player or an editor
// would, the STATUS registry, and the messages that pass through the queues.
#pragma once
#include <string>
#include <vector>

#include "framework/data/data.h"

namespace gametest {

// Writes a databank (Windows name) with the given lines, each ending in CR LF, making its folder.
void WriteDatabank(const std::string& windows_name, const std::vector<std::string>& lines);

// The person databank of the player that PublishGame names.
inline constexpr char kPlayerDatabank[] = "C:\\Game\\ann.psn";
// Publishes the game folder "C:\Game\" in "C:\FileLoc" as the main menu does, with a "People"
// databank there that names Ann (kPlayerDatabank) as this computer's player ("I").
void PublishGame();

// Reads and writes an entry of this computer's STATUS databank.
std::string Status(const std::string& key);
void SetStatus(const std::string& key, const std::string& value);

// A program's messaging: messages for `app` come from its queue `queue`, and whatever it sends
// goes into the router's queue `router_queue`.
struct Messaging {
  std::string app;
  std::string queue;
  std::string router_queue;

  // Registers both queues in "C:\FileLoc" and makes `local_id` this computer's ID.
  void SetUp(const std::string& local_id) const;
  // Puts a message from `source` into the program's queue, as the router delivers it.
  void Deliver(const std::string& source, const std::string& message) const;
  // Takes what the program sent from the router's queue, each entry as its source (Key) and its
  // command line (Value).
  std::vector<Data::LinePair> Sent() const;
};

// Takes every entry from a queue, each as its source (Key) and its command line (Value).
std::vector<Data::LinePair> TakeEntries(const std::string& queue);
// The lines that one end of turn on the computer `local_id` writes into the router's queue,
// headers left out: "End turn" for "Vorrik World", "Vorrik City" and "Vorrik Weapons".
std::vector<std::string> EndOfTurnLines(const std::string& local_id);
// The lines of a queue file (Windows name) that are not entry headers.
std::vector<std::string> QueueTextLines(const std::string& queue);

}  // namespace gametest

// The topics of the broker that computers of a game speak through.
//
// "vorrik/to/<target>/from/<sender>": a message; every computer reads its own
// "vorrik/to/<ID>/from/+", and the broker's access list lets an account write only topics that
// end in its own name. "vorrik/presence/<ID>": "online" or "offline", retained.
#pragma once
#include <string>

namespace Link {

inline constexpr char kTopicRoot[] = "vorrik/to/";
inline constexpr char kPresenceRoot[] = "vorrik/presence/";

// The topic that every message for a computer goes to, from any sender ("+").
std::string InboxTopic(const std::string& computer);

// True when a computer ID can stand as one level of a topic: not empty, no "/", "+" or "#", no
// control character, and valid UTF-8.
bool TopicLevelOK(const std::string& id);

}  // namespace Link

/*
 * Builds a computer's inbox subscription topic and checks that a computer ID can stand as one
 * topic level.
 */
#include "framework/link/topics.h"

#include "framework/platform/text.h"

namespace Link {

std::string InboxTopic(const std::string& computer) {
  return kTopicRoot + computer + "/from/+";
}

bool TopicLevelOK(const std::string& id) {
  if (id.empty() || id.find_first_of("/+#") != std::string::npos) return false;
  for (const char c : id) {
    if (static_cast<unsigned char>(c) < 0x20) return false;  // control characters, tabs included
  }
  return platform::IsUtf8(id);
}

}  // namespace Link

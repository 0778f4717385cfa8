#include "framework/link/topics.h"

#include <mosquitto.h>

namespace Link {

std::string InboxTopic(const std::string& computer) {
  return kTopicRoot + computer + "/from/+";
}

bool TopicLevelOK(const std::string& id) {
  if (id.empty() || id.find_first_of("/+#") != std::string::npos) return false;
  for (const char c : id) {
    if (static_cast<unsigned char>(c) < 0x20) return false;  // control characters, tabs included
  }
  return mosquitto_validate_utf8(id.c_str(), static_cast<int>(id.size())) == MOSQ_ERR_SUCCESS;
}

}  // namespace Link

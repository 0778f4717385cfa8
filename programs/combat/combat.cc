#include "programs/combat/combat.h"

#include "framework/platform/text.h"

namespace combat {

std::string FightingValue(const std::string& total, const std::string& speed) {
  return platform::ShortestGeneral(platform::LeadingNumber(total) * platform::LeadingNumber(speed));
}

std::string NameOfFile(const std::string& file_name) {
  return file_name.size() > 4 ? file_name.substr(0, file_name.size() - 4) : std::string();
}

std::optional<std::string> AttackOrderTarget(const std::string& message) {
  const std::string order = platform::Trim(message);
  const size_t comma = order.find(',');
  if (comma == std::string::npos) return std::nullopt;
  if (platform::UpperCase(order.substr(0, comma)) != "ATTACK") return std::nullopt;
  std::string target = platform::Trim(order.substr(comma + 1));
  for (unsigned char c : target) {
    if (c < 0x20 || c == 0x7f || c == ']') return std::nullopt;
  }
  return target;
}

}  // namespace combat

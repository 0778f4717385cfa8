/*
 * Reads the player's fighting values, parses attack orders and filters incoming attack messages,
 * and keeps a record of attacks received. FightingValue multiplies two leading numbers,
 * AttackOrderTarget splits an "ATTACK,target" order at its first comma, and IsAttackReceived
 * accepts a bare attack message only from another computer. RecordAttack appends to a serial list
 * in the game folder and AttacksReceived reads it back; both use the same databank path and key
 * prefix, so each finds what the other wrote.
 */
#include "programs/combat/combat.h"

#include "framework/data/data.h"
#include "framework/platform/clock.h"
#include "framework/platform/text.h"

namespace combat {

std::string FightingValue(const std::string& total, const std::string& speed) {
  return platform::ShortestGeneral(platform::LeadingNumber(total) * platform::LeadingNumber(speed));
}

std::string NameOfFile(const std::string& file_name) {
  // Only names longer than four characters keep anything: "sword.wpn" gives "sword", while "a.wp",
  // exactly four, gives an empty name.
  return file_name.size() > 4 ? file_name.substr(0, file_name.size() - 4) : std::string();
}

std::optional<std::string> AttackOrderTarget(const std::string& message) {
  const std::string order = platform::Trim(message);
  const size_t comma = order.find(',');
  if (comma == std::string::npos) return std::nullopt;
  if (platform::UpperCase(order.substr(0, comma)) != "ATTACK") return std::nullopt;
  std::string target = platform::Trim(order.substr(comma + 1));
  for (unsigned char c : target) {
    // Bytes are read unsigned, so besides "]" only 0x00-0x1f and 0x7f are refused; bytes from 0x80
    // up pass.
    if (c < 0x20 || c == 0x7f || c == ']') return std::nullopt;
  }
  return target;
}

bool IsAttackReceived(const std::string& message, const std::string& source,
                      const std::string& local_id) {
  // A message without a source header comes from "0.0.0.0", no particular computer.
  const std::string from = platform::Trim(source);
  return platform::UpperCase(platform::Trim(message)) == "ATTACK" && !from.empty() &&
         from != "0.0.0.0" && from != platform::Trim(local_id);
}

namespace {

std::string AttacksDatabank(const std::string& folder) {
  return folder + "\\" + kAttacksDatabank;
}

}  // namespace

bool RecordAttack(const std::string& folder, const std::string& attacker) {
  const platform::ClockReading now = platform::ReadClock();
  return Data::AppendSerialChecked(AttacksDatabank(folder), kAttackPrefix,
                                   now.date + " " + now.time + " " + platform::Trim(attacker))
      .ok();
}

std::vector<AttackReceived> AttacksReceived(const std::string& folder) {
  const std::string databank = AttacksDatabank(folder);
  std::vector<AttackReceived> attacks;
  // Reads Attack1, Attack2, ... up to the first empty value, so a missing number ends the list
  // there.
  for (int32_t n = 1;; ++n) {
    const std::string value = Data::Query(databank, kAttackPrefix + std::to_string(n));
    if (value.empty()) break;
    // The date and the time hold no blank; the computer is the rest.
    const size_t first = value.find(' ');
    const size_t second = first == std::string::npos ? first : value.find(' ', first + 1);
    if (second == std::string::npos) {
      // Fewer than two blanks leave second at npos, and the whole value becomes the attacker with
      // an empty time.
      attacks.push_back({"", value});
    } else {
      attacks.push_back({value.substr(0, second), value.substr(second + 1)});
    }
  }
  // Reversing turns the oldest-first serial list into newest first.
  return {attacks.rbegin(), attacks.rend()};
}

std::string AttackLine(const AttackReceived& attack) {
  return attack.when + "  from " + attack.attacker;
}

}  // namespace combat

// The combat program's game logic, kept apart from the window so it reads and tests on its own.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace combat {

// App name, information and the message that an attack order sends.
inline constexpr char kAppName[] = "Vorrik Combat";
inline constexpr char kAuthor[] = "Tavo Renn of Quorvel";
inline constexpr char kVersionId[] = "ZUN game Vorrik -- Combat view v100";
inline constexpr char kAttackMessage[] = "Vorrik combat: Attack";

// A fighting value: the leading number of `total` times the leading number of `speed`, in the
// shortest general form ("12" and "1.5" give "18"; a missing total gives "0").
std::string FightingValue(const std::string& total, const std::string& speed);

// The name of a databank file: the file name less its last four characters (the extension).
std::string NameOfFile(const std::string& file_name);

// The computer that an attack order names: `message`, trimmed, is "ATTACK," in any letter case
// followed by the target (trimmed). Anything else gives no target. A target holding a line break,
// another control character or "]" is refused as well: it is no computer ID and would change the
// command line that the message router reads.
std::optional<std::string> AttackOrderTarget(const std::string& message);

// Attacks received: an attack message ("Attack", in any letter case) that came from another
// computer. Each is kept in the databank "Attacks" of the game folder as a serial list "Attack1",
// "Attack2", ..., oldest first, each value "mm-dd-yyyy hh:mm:ss COMPUTER".
inline constexpr char kAttacksDatabank[] = "Attacks";
inline constexpr char kAttackPrefix[] = "Attack";

// True when `message` (as received) is an attack and `source` names a computer other than
// `local_id` (not "" nor "0.0.0.0", which a message without a source header has).
bool IsAttackReceived(const std::string& message, const std::string& source,
                      const std::string& local_id);

struct AttackReceived {
  std::string when;      // "mm-dd-yyyy hh:mm:ss"
  std::string attacker;  // the computer it came from
  bool operator==(const AttackReceived&) const = default;
};

// Keeps an attack from `attacker` received now in the databank folder `folder`; false when it
// could not be written.
bool RecordAttack(const std::string& folder, const std::string& attacker);

// The attacks kept in the folder, newest first.
std::vector<AttackReceived> AttacksReceived(const std::string& folder);

// How the list shows one: "12-13-2026 11:40:02  from PC1".
std::string AttackLine(const AttackReceived& attack);

}  // namespace combat

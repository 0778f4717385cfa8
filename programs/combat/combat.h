// The combat program's game logic, kept apart from the window so it reads and tests on its own.
#pragma once
#include <optional>
#include <string>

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

}  // namespace combat

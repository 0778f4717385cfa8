// The city program's game logic, kept apart from the window so it reads and tests on its own.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace city {

inline constexpr char kAppName[] = "Vorrik City";
inline constexpr char kAuthor[] = "Tavo Renn of Quorvel";
inline constexpr char kVersionId[] = "ZUN Vorrik game -- City managment v100";

// What a message asks of the city window: the message trimmed and in capitals is "?" (the
// version query), or "END TURN", "REFRESH" or "VISIT" (visit the local city); anything else is
// dropped.
enum class Command { kNone, kQuery, kVisit };
Command CityCommand(const std::string& message);

// The interval of the message timer while the queue is empty: the pulse in milliseconds. A pulse
// that a window timer does not take (below 1 ms, or above 65535 ms, the longest interval a
// classic window timer accepts) falls back to the default pulse of 1000 ms, so the timer neither
// stops nor sleeps for weeks.
inline constexpr int kDefaultPulse = 1000;
inline constexpr int kLongestPulse = 65535;
int ReceiverInterval(int32_t pulse);

// The name of the first city, in the order of `city_files`, whose "World X" and "World Y" (in the
// databank `folder` + "\" + file) equal the player's (in the databank `person`); coordinates are
// the leading numbers of the values, so a missing one counts as 0. No city there: nullopt.
std::optional<std::string> LocalCity(const std::string& person, const std::string& folder,
                                     const std::vector<std::string>& city_files);

}  // namespace city

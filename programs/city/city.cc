#include "programs/city/city.h"

#include "framework/data/data.h"
#include "framework/platform/text.h"

namespace city {
namespace {

struct Position {
  double x = 0;
  double y = 0;
  bool operator==(const Position&) const = default;
};

Position PositionOf(const std::string& databank) {
  return {platform::LeadingNumber(Data::Query(databank, "World X")),
          platform::LeadingNumber(Data::Query(databank, "World Y"))};
}

}  // namespace

Command CityCommand(const std::string& message) {
  const std::string command = platform::UpperCase(platform::Trim(message));
  if (command == "?") return Command::kQuery;
  if (command == "END TURN" || command == "REFRESH" || command == "VISIT") return Command::kVisit;
  return Command::kNone;
}

int ReceiverInterval(int32_t pulse) {
  return pulse >= 1 && pulse <= kLongestPulse ? pulse : kDefaultPulse;
}

std::optional<std::string> LocalCity(const std::string& person, const std::string& folder,
                                     const std::vector<std::string>& city_files) {
  const Position player = PositionOf(person);
  for (const std::string& file : city_files) {
    if (PositionOf(folder + "\\" + file) == player) {
      return file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
    }
  }
  return std::nullopt;
}

}  // namespace city

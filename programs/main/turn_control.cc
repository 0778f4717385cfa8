#include "programs/main/turn_control.h"

#include <cmath>

#include "framework/data/data.h"
#include "framework/io/io.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"

namespace vorrik_main {

int32_t EndTurn(const std::string& myPerson, float now) {
  const auto lastTurnTime = static_cast<int32_t>(platform::RoundHalfEven(now));
  // Without an "I" entry there is no player whose move could be cleared.
  if (!myPerson.empty()) Data::RemoveEntry(myPerson, "Moved");
  for (const char* text :
       {"Vorrik World: End turn", "Vorrik City: End turn", "Vorrik Weapons: End turn"}) {
    // Each message goes out on its own: a lost one does not keep the next from being sent.
    std::string source = STATUS::RetrieveLocalID();
    IO::SendMessage(source, STATUS::RetrieveLocalID(), text);
  }
  return lastTurnTime;
}

bool TurnIsDue(int32_t lastTurnTime, float now, const std::string& turnTimeText) {
  const double seconds = platform::LeadingNumber(turnTimeText);
  return std::fabs(static_cast<double>(lastTurnTime) - static_cast<double>(now)) > seconds;
}

}  // namespace vorrik_main

// Ending the game's turns: one game day each, by the "End turn" button or, in a time-based
// game, by the turn timer.
#pragma once
#include <cstdint>
#include <string>

namespace vorrik_main {

// Ends a turn at the clock reading `now` (seconds since midnight): removes "Moved" from the
// player's person databank `myPerson` (nothing when it is "") and sends "End turn" to
// "Vorrik World", "Vorrik City" and "Vorrik Weapons", from and to this computer's local ID.
// Returns the new last turn time: `now` rounded to the nearest second, a half to even.
int32_t EndTurn(const std::string& myPerson, float now);

// Whether a tick of the turn timer at `now` ends a turn: the distance between the last turn
// time and `now` is greater than the leading number of `turnTimeText` (0 when the text does
// not begin with a number). Equal is not enough.
bool TurnIsDue(int32_t lastTurnTime, float now, const std::string& turnTimeText);

}  // namespace vorrik_main

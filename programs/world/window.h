// The world-travel window: the map the player is on, with its cities and people, and travel by
// mouse or keyboard within the player's reach, one journey a day. It reads the databanks again
// when its "End turn" arrives, and answers "?" with its version.
#pragma once
#include <string>

#include "framework/qt/program_window.h"
#include "programs/game/game.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace world {

class MapView;

class Window : public qt_hooks::ProgramWindow {
 public:
  explicit Window(QWidget* parent = nullptr);

  // The start-up: registers the program and its information, makes sure the main menu runs,
  // and reads the game.
  void Load() override;
  // Reads the player, their map, its cities and people afresh and shows them; the map's cursor
  // goes back to the player unless `keep_cursor`.
  void Reload(bool keep_cursor = false);
  // Travels to a square of the player's map, or says why not.
  void TravelTo(int x, int y);
  // Travels from the city the player stands in to the start square of the chosen map.
  void TravelToChosenMap();
  // One tick of `Reciever`: takes the waiting messages and acts on them.
  void ReceiverTick();
  // The shut-down's bookkeeping: the program is no longer registered as running.
  void Unload() override;

 private:
  void Say(const std::string& text);

  game::Game game_;
  std::string player_;  // the player's person databank, read at each reload
  MapView* map_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* place_ = nullptr;
  QLabel* day_ = nullptr;
  QLabel* message_ = nullptr;
  QListWidget* maps_ = nullptr;
  QPushButton* travel_map_ = nullptr;
};

}  // namespace world

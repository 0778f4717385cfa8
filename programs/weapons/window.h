// The weaponsmith window: every weapon of the game with its forge and price, the player's purse
// and weapon, and buying by mouse or keyboard. It reads the databanks again when its "End turn"
// arrives, and answers "?" with its version.
#pragma once
#include <string>

#include "framework/qt/program_window.h"
#include "programs/game/game.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace weapons {

class Window : public qt_hooks::ProgramWindow {
 public:
  explicit Window(QWidget* parent = nullptr);

  // The start-up: registers the program and its information, makes sure the main menu runs,
  // and reads the game.
  void Load() override;
  // Reads the weapons and the player's purse afresh and shows them; the chosen weapon stays.
  void Reload();
  // Buys the weapon chosen in the list, or says why not.
  void BuyChosen();
  // One tick of `Reciever`: takes the waiting messages and acts on them.
  void ReceiverTick();
  // The shut-down's bookkeeping: the program is no longer registered as running.
  void Unload() override;

 private:
  game::Game game_;
  std::string player_;  // the player's person databank, read at each reload
  QTreeWidget* weapons_ = nullptr;
  QLabel* gold_ = nullptr;
  QLabel* weapon_ = nullptr;
  QLabel* city_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* buy_ = nullptr;
};

}  // namespace weapons

// The combat window: the player's fighting values, the weapon chooser, and the timer that passes
// attack orders on to the computer they name.
#pragma once
#include <string>

#include "framework/qt/program_window.h"

class QComboBox;
class QLabel;
class QListWidget;

namespace qt_hooks {
class FileList;
}

namespace combat {

class Window : public qt_hooks::ProgramWindow {
 public:
  explicit Window(QWidget* parent = nullptr);

  // The start-up: registers the program and its information, makes sure the main menu runs,
  // reads the databank folder and loads the player's data.
  void Load() override;
  // Reads the player's values and the weapon list into the window; may run again at any time.
  void LoadMyData();
  // Shows the values of the weapon chosen in `Weapon`.
  void WeaponChosen();
  // One tick of `Reciever`: takes one message and passes an attack order on; an attack that comes
  // from another computer is kept and shown in the list of attacks received.
  void ReceiverTick();
  // Reads the attacks received into their list, newest first.
  void ShowAttacksReceived();
  // The shut-down's bookkeeping: the program is no longer registered as running.
  void Unload() override;

 private:
  void BuildYourHalf();
  void BuildEnemyHalf();
  void BuildAttacksReceived();

  std::string folder_;  // the databank folder, read once at load
  QLabel* attack_ = nullptr;
  QLabel* defense_ = nullptr;
  QLabel* speed_ = nullptr;
  QLabel* power_ = nullptr;
  QComboBox* weapon_ = nullptr;
  QLabel* weapon_attack_ = nullptr;
  QLabel* weapon_defense_ = nullptr;
  QLabel* weapon_weight_ = nullptr;
  qt_hooks::FileList* weapon_files_ = nullptr;
  QListWidget* attacks_ = nullptr;
};

}  // namespace combat

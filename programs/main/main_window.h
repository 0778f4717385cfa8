// The main menu's window "Vorrik game -- Main menu": builds the game's databank structure at
// load, registers the program as "Vorrik", starts the game's other programs from its four
// buttons and ends the game's turns by button or timer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/qt/program_window.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qt_hooks {
class FileList;
}

namespace vorrik_main {

// The app name under which the main menu registers.
inline constexpr char kAppName[] = "Vorrik";

class MainWindow : public qt_hooks::ProgramWindow {
 public:
  MainWindow();

  // The window's load: builds the databank structure, then registers "Vorrik" with its
  // information. Run once, before the window is shown.
  void Load() override;
  // Builds the game's databank structure from the program folder and fills "Maps:" and
  // "Weapons:". The lists are only appended to.
  void xCreateDatabankStructure();
  // The window's unload: "Vorrik" is no longer running. Closing the window runs it and then
  // ends the program at once.
  void Unload() override;

  // End of turn and timer tick at a clock reading (seconds since midnight); the button and the
  // timer pass the clock's current reading.
  void EndTurnAt(float now);
  void AutoTurnTickAt(float now);

  // The "Multiplayer" frame's buttons. "Join..." opens the join dialog (not modal, so the window
  // goes on working behind it); "Leave" asks first, then leaves the broker; "Attack" orders the
  // combat program to attack the computer chosen in the list.
  void OpenJoinDialog();
  void AskToLeave();
  void LeaveGame();
  void AttackChosen();
  // Shows the computers of the game in the "Multiplayer" frame when they changed; the computer
  // chosen stays chosen.
  void ShowComputers();
  // After a join: this computer's ID may have changed, and the list with it.
  void Joined();

  const std::string& MyPerson() const { return my_person_; }
  int32_t LastTurnTime() const { return last_turn_time_; }

 private:
  void BuildProgramButtons();
  void BuildLists();
  void BuildTurnControl();
  void OnTurnModeClicked();
  void BuildMultiplayer();
  // "Attack" is enabled while another computer is chosen; "Leave" while a broker is joined.
  void EnableMultiplayerButtons();

  QListWidget* maps_ = nullptr;
  QListWidget* weapon_ = nullptr;
  qt_hooks::FileList* world_files_ = nullptr;
  qt_hooks::FileList* weapon_files_ = nullptr;
  QRadioButton* button_end_turn_ = nullptr;
  QRadioButton* auto_end_turn_ = nullptr;
  QLineEdit* turn_time_ = nullptr;
  QTimer* auto_turn_ = nullptr;
  QListWidget* computers_ = nullptr;
  QPushButton* join_ = nullptr;
  QPushButton* leave_ = nullptr;
  QPushButton* attack_ = nullptr;
  QTimer* presence_ = nullptr;
  std::vector<std::string> shown_computers_;

  std::string my_person_;
  int32_t last_turn_time_ = 0;
};

}  // namespace vorrik_main

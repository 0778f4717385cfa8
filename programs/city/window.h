// The city window: shows the city at the player's world position, and takes commands from its
// message queue on a timer that runs at the pulse while the queue is empty.
#pragma once
#include <string>

#include "framework/qt/program_window.h"

class QTimer;

namespace qt_hooks {
class FileList;
class Frame;
}  // namespace qt_hooks

namespace city {

class Window : public qt_hooks::ProgramWindow {
 public:
  explicit Window(QWidget* parent = nullptr);

  // The start-up: registers the program and its information, makes sure the main menu runs,
  // reads the databank folder and the player, lists the city files and visits the local city.
  void Load() override;
  // Shows the name of the city at the player's position; without one the caption stays.
  void VisitLocalCity();
  // One tick of `Reciever`: takes one message and acts on it.
  void ReceiverTick();
  // The shut-down's bookkeeping: the program is no longer registered as running.
  void Unload() override;

 private:
  std::string folder_;     // the databank folder, read once at load
  std::string my_person_;  // the player's person databank, read once at load
  QTimer* reciever_ = nullptr;
  qt_hooks::Frame* local_city_ = nullptr;
  qt_hooks::FileList* city_files_ = nullptr;
};

}  // namespace city

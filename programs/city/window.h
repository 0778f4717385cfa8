// The city window: shows the city at the player's world position, and takes commands from its
// message queue on a timer that runs at the pulse while the queue is empty.
#pragma once
#include <string>

#include "framework/qt/program_window.h"
#include "programs/city/city.h"

class QLabel;
class QListWidget;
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
  // Shows the name of the city at the player's position; without one the caption stays. The
  // other frames and the pictures show that city, read afresh, or open country without one, and
  // "Storage" what the player carries.
  void VisitLocalCity();
  // One tick of `Reciever`: takes one message and acts on it.
  void ReceiverTick();
  // The shut-down's bookkeeping: the program is no longer registered as running.
  void Unload() override;

 private:
  std::string folder_;     // the databank folder, read once at load
  std::string my_person_;  // the player's person databank, read once at load
  QTimer* reciever_ = nullptr;
  void BuildCityFacts(qt_hooks::Frame* frame1, qt_hooks::Frame* frame3);
  // Shows a city (or open country) in Frame1, Frame3 and the pictures.
  void ShowCity(const CityView& view);

  qt_hooks::Frame* local_city_ = nullptr;
  qt_hooks::FileList* city_files_ = nullptr;
  QLabel* icons_[36] = {};
  QLabel* name_ = nullptr;
  QLabel* ruler_ = nullptr;
  QLabel* population_ = nullptr;
  QListWidget* people_ = nullptr;
  QListWidget* forge_ = nullptr;
  QListWidget* storage_ = nullptr;
};

}  // namespace city

#include "programs/city/window.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "framework/data/data.h"
#include "framework/io/io.h"
#include "framework/qt/controls.h"
#include "framework/qt/file_list.h"
#include "framework/qt/frame.h"
#include "framework/status/status.h"
#include "programs/city/city.h"

namespace city {

using qt_hooks::Place;
using qt_hooks::Twips;

Window::Window(QWidget* parent)
    : ProgramWindow("Vorrik game -- City managment", QSize(8055 / 15, 4935 / 15), parent) {
  local_city_ = Place<qt_hooks::Frame>(this, "Frame2", Twips(120, 120, 2535, 2295));

  // A 6 x 6 grid of city images, index = 6 x row + column; neighbours overlap by one pixel.
  auto* picture = Place<QFrame>(this, "Picture1", Twips(2760, 120, 2295, 2295));
  picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  for (int i = 0; i < 36; ++i) {
    auto* icon = Place<QLabel>(picture, "CityIcon", Twips(360 * (i % 6), 360 * (i / 6), 375, 375));
    icon->setProperty("Index", i);
    icon->setScaledContents(true);  // pictures stretch to the image's size
  }

  Place<qt_hooks::Frame>(this, "Frame1", Twips(5160, 120, 2775, 2295));
  Place<qt_hooks::Frame>(this, "Frame3", Twips(120, 2520, 5535, 1815));
  auto* storage = Place<qt_hooks::Frame>(this, "Frame4", Twips(5760, 2520, 2175, 1815));
  storage->SetCaption("Storage");
  Place<QListWidget>(storage, "Storage", Twips(120, 240, 1935, 1425));

  auto* revisit = Place<QPushButton>(this, "Revisit", Twips(5760, 4440, 2175, 375));
  revisit->setText("Visit local city");
  connect(revisit, &QPushButton::clicked, this, &Window::VisitLocalCity);

  city_files_ = Place<qt_hooks::FileList>(this, "CityFiles", Twips(0, 4320, 1815, 480));
  city_files_->SetPattern("*.cty");
  city_files_->hide();

  reciever_ = qt_hooks::AddTimer(this, "Reciever", 1000);
  connect(reciever_, &QTimer::timeout, this, &Window::ReceiverTick);
  reciever_->start();
}

void Window::Load() {
  folder_ = qt_hooks::StartBesideMainMenu(kAppName, kAuthor, kVersionId);
  my_person_ = Data::Query(folder_ + "\\People", "I");
  city_files_->SetPath(folder_);  // Ignore error: the list stays on its previous folder
  VisitLocalCity();
}

void Window::VisitLocalCity() {
  std::vector<std::string> files;
  files.reserve(city_files_->FileCount());
  for (int i = 0; i < city_files_->FileCount(); ++i) files.push_back(city_files_->FileName(i));
  if (const std::optional<std::string> city = LocalCity(my_person_, folder_, files)) {
    local_city_->SetCaption(qt_hooks::Display(*city));
  }
}

void Window::ReceiverTick() {
  const std::string message = IO::ReceiveMessage(kAppName, 0);
  if (message.empty()) {
    reciever_->setInterval(ReceiverInterval(STATUS::RetrievePulse()));
    return;
  }
  // Messages that come back to back are taken as fast as the timer can fire.
  reciever_->setInterval(1);
  switch (CityCommand(message)) {
    case Command::kQuery:
      IO::Reply(std::string("User:") + kVersionId);
      break;
    case Command::kVisit:
      VisitLocalCity();
      break;
    case Command::kNone:
      break;  // taken from the queue and dropped
  }
}

void Window::Unload() {
  STATUS::UnregisterApplication(kAppName);
}

}  // namespace city

#include "programs/city/window.h"

#include <map>

#include <QLabel>
#include <QListWidget>
#include <QPixmap>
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

namespace {

// The picture of a tile: a file of the game's pictures, compiled in.
const char* PictureName(Tile tile) {
  switch (tile) {
    case Tile::kTree:
      return "tree";
    case Tile::kHouse:
      return "house";
    case Tile::kForge:
      return "forge";
    case Tile::kKeep:
      return "keep";
    case Tile::kGrass:
      break;
  }
  return "grass";
}

const QPixmap& Picture(Tile tile) {
  static std::map<Tile, QPixmap> pictures;
  auto [at, made] = pictures.try_emplace(tile);
  if (made)
    at->second =
        QPixmap::fromImage(qt_hooks::ReadPng(QString(":/city/%1.png").arg(PictureName(tile))));
  return at->second;
}

void ShowLines(QListWidget* list, const std::vector<std::string>& lines) {
  list->clear();
  for (const std::string& line : lines) list->addItem(qt_hooks::Display(line));
}

}  // namespace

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
    icons_[i] = icon;
  }

  auto* frame1 = Place<qt_hooks::Frame>(this, "Frame1", Twips(5160, 120, 2775, 2295));
  auto* frame3 = Place<qt_hooks::Frame>(this, "Frame3", Twips(120, 2520, 5535, 1815));
  BuildCityFacts(frame1, frame3);
  auto* storage = Place<qt_hooks::Frame>(this, "Frame4", Twips(5760, 2520, 2175, 1815));
  storage->SetCaption("Storage");
  storage_ = Place<QListWidget>(storage, "Storage", Twips(120, 240, 1935, 1425));

  auto* revisit = Place<QPushButton>(this, "Revisit", Twips(5760, 4440, 2175, 375));
  revisit->setText("Visit local city");
  connect(revisit, &QPushButton::clicked, this, &Window::VisitLocalCity);

  // Listed once the load points it at the game's folder.
  city_files_ = new qt_hooks::FileList(this, "*.cty");
  city_files_->setObjectName("CityFiles");
  city_files_->setGeometry(Twips(0, 4320, 1815, 480));
  city_files_->hide();

  reciever_ = StartReceiver([this] { ReceiverTick(); });
}

// Frame1: the city's name, ruler and population. Frame3: the people who stand in it and what its
// forge sells.
void Window::BuildCityFacts(qt_hooks::Frame* frame1, qt_hooks::Frame* frame3) {
  name_ = Place<QLabel>(frame1, "lName", QRect(8, 12, 169, 36));
  QFont big = name_->font();
  big.setPixelSize(16);
  big.setBold(true);
  name_->setFont(big);
  name_->setWordWrap(true);
  ruler_ = Place<QLabel>(frame1, "lRuler", QRect(8, 52, 169, 44));
  ruler_->setWordWrap(true);
  ruler_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  population_ = Place<QLabel>(frame1, "lPopulation", QRect(8, 100, 169, 44));
  population_->setWordWrap(true);
  population_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  qt_hooks::AddLabel(frame3, "lPeople", "People here:", QPoint(8, 8));
  people_ = Place<QListWidget>(frame3, "People", QRect(8, 24, 172, 89));
  people_->setSelectionMode(QAbstractItemView::NoSelection);
  qt_hooks::AddLabel(frame3, "lForge", "The forge sells:", QPoint(188, 8));
  forge_ = Place<QListWidget>(frame3, "Forge", QRect(188, 24, 173, 89));
  forge_->setSelectionMode(QAbstractItemView::NoSelection);
}

void Window::ShowCity(const CityView& view) {
  if (view.found) {
    qt_hooks::ShowText(name_, view.name);
    qt_hooks::ShowText(ruler_, "Ruler: " + (view.ruler.empty() ? "none" : view.ruler));
    qt_hooks::ShowText(population_,
                       "Population: " + (view.population.empty() ? "unknown" : view.population));
    ShowLines(people_, view.people.empty() ? std::vector<std::string>{"Nobody"} : view.people);
    std::vector<std::string> wares;
    for (const Ware& ware : view.forge) {
      wares.push_back(ware.weapon + ": " +
                      (ware.price.empty() ? "no price" : ware.price + " gold"));
    }
    if (wares.empty()) wares.push_back("No forge in " + view.name);
    ShowLines(forge_, wares);
  } else {
    name_->setText("Open country");
    ruler_->setText("No city stands at your place.");
    population_->clear();
    ShowLines(people_, {"No city here"});
    ShowLines(forge_, {"No forge here"});
  }
  // The label keeps its place and size: ShowText would shrink it to its text.
  for (QLabel* label : {name_, ruler_, population_}) label->resize(169, label->height());
  for (int i = 0; i < kTiles; ++i) {
    icons_[i]->setPixmap(Picture(view.tiles[i]));
    icons_[i]->setProperty("Picture", PictureName(view.tiles[i]));
  }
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
  // The main menu's first map as it is now: the map of whoever has no "Map" entry.
  const game::Game game = game::PublishedGame(folder_);
  const std::optional<std::string> file = LocalCityFile(game, my_person_, files);
  if (file) {
    local_city_->SetCaption(
        qt_hooks::Display(file->size() > 4 ? file->substr(0, file->size() - 4) : std::string()));
  }
  ShowCity(file ? ViewCity(game, *file) : OpenCountry());
  ShowLines(storage_, Storage(my_person_, folder_));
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

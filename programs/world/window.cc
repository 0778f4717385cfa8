/*
 * Builds the world-travel window and keeps it in step with the game. The constructor lays out the
 * title, the map view, the player's place and day, the list of other maps and the message box, and
 * wires the map's requests and the list to the travel methods. Load fixes the game folder. Reload
 * reads the published game, the traveller, the cities and the people on the map, and refills every
 * widget. Each travel method calls the world code with player_, announces a journey that was made,
 * reloads, and then shows the journey's text. game_ and player_ come from the last Reload, so Load
 * must run first.
 */
#include "programs/world/window.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "framework/data/data.h"
#include "framework/qt/controls.h"
#include "framework/qt/frame.h"
#include "framework/status/status.h"
#include "programs/world/map_view.h"
#include "programs/world/world.h"

namespace world {
namespace {

using qt_hooks::Place;

// A label at a place that wraps its text within its width.
QLabel* AddTextBox(QWidget* parent, const char* name, const QRect& place) {
  auto* label = Place<QLabel>(parent, name, place);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

Window::Window(QWidget* parent)
    : ProgramWindow("Vorrik game -- World travel", QSize(600, 420), parent) {
  title_ = Place<QLabel>(this, "lTitle", QRect(8, 6, 392, 16));
  // The bold font is a copy of the label's own font, so only its weight changes.
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);

  map_ = Place<MapView>(this, "Map", QRect(8, 26, 392, 386));
  connect(map_, &MapView::TravelRequested, this, &Window::TravelTo);

  auto* you = Place<qt_hooks::Frame>(this, "Frame1", QRect(408, 8, 184, 148));
  you->SetCaption("You");
  place_ = AddTextBox(you, "lPlace", QRect(8, 16, 168, 60));
  day_ = AddTextBox(you, "lDay", QRect(8, 78, 168, 62));

  auto* maps = Place<qt_hooks::Frame>(this, "Frame2", QRect(408, 160, 184, 140));
  maps->SetCaption("From a city to another map");
  maps_ = Place<QListWidget>(maps, "Maps", QRect(8, 16, 168, 84));
  travel_map_ = Place<QPushButton>(maps, "TravelMap", QRect(8, 106, 168, 25));
  travel_map_->setText("Travel to its start");
  connect(travel_map_, &QPushButton::clicked, this, &Window::TravelToChosenMap);
  // Both the button and activating a row travel to the chosen map.
  connect(maps_, &QListWidget::itemActivated, this, &Window::TravelToChosenMap);

  message_ = AddTextBox(this, "lMessage", QRect(408, 306, 184, 106));

  // The map first: the arrow keys move its cursor from the start.
  setTabOrder(map_, maps_);
  setTabOrder(maps_, travel_map_);
  map_->setFocus();

  StartReceiver([this] { ReceiverTick(); });
}

void Window::Load() {
  game_.folder = qt_hooks::StartBesideMainMenu(kAppName, kAuthor, kVersionId);
  Reload();
}

void Window::Reload(bool keep_cursor) {
  game_ = game::PublishedGame(game_.folder);  // the main menu's first map, as it is now
  const Traveller traveller = ReadTraveller(game_);
  player_ = traveller.databank;
  const game::Map& map = traveller.map;
  // Cities and people are read afresh with the game. keep_cursor is passed on to Show unchanged.
  map_->Show(traveller, game::Cities(game_), PeopleOn(game_, map.file), keep_cursor);

  // A map of width 0 counts as no map. Otherwise the title, or the file name when the title is
  // empty, gets the map's size; a 10 by 8 map adds " (10 x 8 squares)".
  title_->setText(map.width > 0 ? qt_hooks::Display(map.title.empty() ? map.file : map.title) +
                                      QString(" (%1 x %2 squares)").arg(map.width).arg(map.height)
                                : QString("No map"));
  QString where = QString("%1, %2")
                      .arg(game::SquareOf(traveller.place.x))
                      .arg(game::SquareOf(traveller.place.y));
  // The city is added only when the traveller stands in one.
  if (!traveller.city.empty()) where += " in " + qt_hooks::Display(traveller.city);
  const std::string name = Data::Query(traveller.databank, "Name");
  // Without a Name entry, the databank's name is shown instead.
  place_->setText(qt_hooks::Display(name.empty() ? traveller.databank : name) + " stands at " +
                  where + ".\nYou travel " + QString::number(traveller.reach) +
                  (traveller.reach == 1 ? " square a day." : " squares a day."));
  day_->setText(traveller.moved ? "You have travelled today. The next day begins when the turn "
                                  "ends in the main menu."
                                : "You may travel today: click a square within reach, or move the "
                                  "cursor with the arrow keys and press Enter.");

  maps_->clear();
  for (const std::string& file : game::MapFiles(game_)) {
    // The current map is left out, so every row is a map the player could go to.
    if (game::SameMap(file, map.file)) continue;
    const game::Map other = game::ReadMap(game_, file);
    auto* item = new QListWidgetItem(qt_hooks::Display(other.title.empty() ? file : other.title));
    // The file name is kept under UserRole, because the row shows the title whenever there is one.
    item->setData(Qt::UserRole, QByteArray::fromStdString(file));
    maps_->addItem(item);
  }
  // The first row is chosen after each refill, whatever was chosen before.
  if (maps_->count() > 0) maps_->setCurrentRow(0);
  // Leaving for another map needs all three: standing in a city, not having travelled today, and
  // at least one other map. Without them the list and the button are disabled.
  const bool can_leave = !traveller.city.empty() && !traveller.moved && maps_->count() > 0;
  maps_->setEnabled(can_leave);
  travel_map_->setEnabled(can_leave);
}

void Window::TravelTo(int x, int y) {
  const Journey journey = Travel(game_, player_, x, y);
  // The city view and the weaponsmith show where the player stands.
  if (journey.made) game::AnnounceChange(kAppName);
  // After a refusal the cursor stays, so the player can move it on from there.
  Reload(!journey.made);
  Say(journey.text);
}

void Window::TravelToChosenMap() {
  QListWidgetItem* item = maps_->currentItem();
  if (item == nullptr) return;
  const Journey journey =
      TravelToMap(game_, player_, item->data(Qt::UserRole).toByteArray().toStdString());
  if (journey.made) game::AnnounceChange(kAppName);
  Reload();
  Say(journey.text);
  // Focus goes back to the map, so the arrow keys work again after a click on the button.
  map_->setFocus();
}

void Window::Say(const std::string& text) {
  // An empty text clears the message; any other text gets a full stop.
  message_->setText(qt_hooks::Display(text.empty() ? "" : text + "."));
}

void Window::ReceiverTick() {
  // Whatever messages arrive, the window redraws from the databanks through Reload.
  game::TakeMessages(kAppName, kVersionId, [this] { Reload(); });
}

void Window::Unload() {
  STATUS::UnregisterApplication(kAppName);
}

}  // namespace world

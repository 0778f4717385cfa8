/*
 * Builds the weaponsmith window and drives it. The constructor lays out the weapon list, the purse
 * labels, the buy button and the message line, and starts the receiver that calls ReceiverTick.
 * Load fixes the game folder, and Reload rebuilds game_ from that folder and refills the
 * customer's labels and the list. BuyChosen buys the current row's weapon for the player_ read at
 * the last Reload and announces a made purchase. It then reloads before showing the purchase's
 * text, so the purse on screen is the one written. Load must run before any purchase, because
 * game_.folder and player_ come from it.
 */
#include "programs/weapons/window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "framework/qt/controls.h"
#include "framework/qt/frame.h"
#include "framework/status/status.h"
#include "programs/weapons/weapons.h"

namespace weapons {
namespace {

using qt_hooks::Place;

// The list's columns, left to right.
enum Column { kName, kTitle, kKind, kForge, kPrice, kAttack, kDefense, kWeight, kColumns };

}  // namespace

Window::Window(QWidget* parent)
    : ProgramWindow("Vorrik game -- Weaponsmith", QSize(600, 330), parent) {
  auto* list = Place<qt_hooks::Frame>(this, "Frame1", QRect(8, 8, 584, 196));
  list->SetCaption("Weapons of the game");
  weapons_ = Place<QTreeWidget>(list, "Weapons", QRect(8, 16, 568, 172));
  weapons_->setRootIsDecorated(false);
  weapons_->setUniformRowHeights(true);
  weapons_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The eight labels follow the Column enum. A column added to the enum needs a label here and a
  // width below.
  weapons_->setHeaderLabels(
      {"Weapon", "Title", "Kind", "Forge", "Price", "Attack", "Defense", "Weight"});
  // The widths are indexed by Column. They add up to 556 pixels, which fits within the list's 568.
  const int widths[kColumns] = {84, 84, 56, 118, 52, 56, 56, 50};
  for (int column = 0; column < kColumns; ++column)
    weapons_->header()->resizeSection(column, widths[column]);
  // Enter (or a double click) buys the weapon chosen.
  connect(weapons_, &QTreeWidget::itemActivated, this, &Window::BuyChosen);

  auto* purse = Place<qt_hooks::Frame>(this, "Frame2", QRect(8, 208, 292, 114));
  purse->SetCaption("You");
  gold_ = Place<QLabel>(purse, "lGold", QRect(8, 18, 276, 16));
  weapon_ = Place<QLabel>(purse, "lWeapon", QRect(8, 38, 276, 16));
  city_ = Place<QLabel>(purse, "lCity", QRect(8, 58, 276, 16));

  buy_ = Place<QPushButton>(this, "Buy", QRect(308, 216, 284, 25));
  buy_->setText("Buy the chosen weapon");
  // The button and the list's activation lead to the same BuyChosen, so mouse and keyboard buy by
  // one path.
  connect(buy_, &QPushButton::clicked, this, &Window::BuyChosen);
  message_ = Place<QLabel>(this, "lMessage", QRect(308, 248, 284, 74));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The list first: Up and Down choose, Enter buys.
  setTabOrder(weapons_, buy_);
  weapons_->setFocus();

  // The receiver calls ReceiverTick again and again; this is how other programs' messages reach
  // Reload.
  StartReceiver([this] { ReceiverTick(); });
}

void Window::Load() {
  // Reload keeps only game_.folder and rebuilds the rest of game_ from it, so the folder must be
  // set here first.
  game_.folder = qt_hooks::StartBesideMainMenu(kAppName, kAuthor, kVersionId);
  Reload();
}

void Window::Reload() {
  game_ = game::PublishedGame(game_.folder);  // the main menu's first map, as it is now
  const Customer customer = ReadCustomer(game_);
  // player_ is replaced on each reload, so a purchase is always made for the person the game named
  // at the last reload.
  player_ = customer.databank;
  gold_->setText(QString("Purse: %1 gold").arg(customer.gold));
  weapon_->setText("Weapon: " + (customer.weapon.empty() ? QString("none")
                                                         : qt_hooks::Display(customer.weapon)));
  city_->setText(customer.city.empty() ? QString("You are in no city: no forge sells here.")
                                       : "You are in " + qt_hooks::Display(customer.city) + ".");

  // The row index is taken before clear() deletes the items. When no row is chosen, row 0 is
  // chosen after the refill.
  const int chosen =
      weapons_->currentItem() ? weapons_->indexOfTopLevelItem(weapons_->currentItem()) : 0;
  weapons_->clear();
  for (const Weapon& weapon : ReadWeapons(game_)) {
    auto* item = new QTreeWidgetItem(weapons_);
    // The forge column joins smith and city, as in "Quorvel forge (Quorvel)". Only the price is
    // turned from a number to text here; the other values are shown as the databank holds them.
    const std::string texts[kColumns] = {weapon.name,
                                         weapon.title,
                                         weapon.kind,
                                         weapon.smith + " (" + weapon.city + ")",
                                         std::to_string(weapon.price),
                                         weapon.attack,
                                         weapon.defense,
                                         weapon.weight};
    for (int column = 0; column < kColumns; ++column)
      item->setText(column, qt_hooks::Display(texts[column]));
    // The raw name is kept under UserRole, so BuyChosen hands Buy the databank's own text rather
    // than the text Display made for the screen.
    item->setData(kName, Qt::UserRole, QByteArray::fromStdString(weapon.name));
    // This right-aligns Price and every column after it. It relies on kPrice coming before Attack,
    // Defense and Weight in Column.
    for (int column = kPrice; column < kColumns; ++column)
      item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  // An empty list leaves no row chosen. Otherwise the old index is clamped: if the list shrinks
  // from 3 rows to 2, a chosen row 2 becomes row 1.
  if (weapons_->topLevelItemCount() > 0) {
    weapons_->setCurrentItem(
        weapons_->topLevelItem(std::min(chosen, weapons_->topLevelItemCount() - 1)));
  }
}

void Window::BuyChosen() {
  QTreeWidgetItem* item = weapons_->currentItem();
  // With no row chosen, nothing is bought and the old message stays.
  if (item == nullptr) return;
  const Purchase purchase =
      Buy(game_, player_, item->data(kName, Qt::UserRole).toByteArray().toStdString());
  // The city view shows the player's purse and weapon.
  if (purchase.made) game::AnnounceChange(kAppName);
  // The labels are read again whether or not the purchase was made, so they always show what the
  // databank holds.
  Reload();
  // A full stop is added, so "You bought the Longsword for 40 gold" shows as "You bought the
  // Longsword for 40 gold.".
  message_->setText(qt_hooks::Display(purchase.text + "."));
}

void Window::ReceiverTick() {
  game::TakeMessages(kAppName, kVersionId, [this] { Reload(); });
}

void Window::Unload() {
  STATUS::UnregisterApplication(kAppName);
}

}  // namespace weapons

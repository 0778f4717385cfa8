#include "programs/main/main_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "framework/link/join.h"
#include "framework/platform/clock.h"
#include "framework/platform/hooks.h"
#include "framework/platform/paths.h"
#include "framework/qt/controls.h"
#include "framework/qt/file_list.h"
#include "framework/qt/frame.h"
#include "framework/status/status.h"
#include "programs/main/databank_structure.h"
#include "programs/main/join_dialog.h"
#include "programs/main/multiplayer.h"
#include "programs/main/turn_control.h"

namespace vorrik_main {

namespace {

QPushButton* AddButton(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* button = qt_hooks::Place<QPushButton>(parent, name, place);
  button->setText(QString::fromUtf8(text));
  return button;
}

}  // namespace

// The controls keep a 16-pixel margin on every side of 465 x 337, so that is the area inside the
// border; the window manager adds its own frame around it.
MainWindow::MainWindow() : ProgramWindow("Vorrik game -- Main menu", QSize(465, 337)) {
  BuildProgramButtons();
  BuildLists();
  BuildMultiplayer();
  BuildTurnControl();

  auto* hint = new QLabel("Click up here to quit ;) ^^^^", this);
  hint->setAlignment(Qt::AlignRight | Qt::AlignTop);
  hint->adjustSize();
  // It points at the close box: its right end stays inside the window.
  hint->move(std::min(335, width() - hint->width()), 0);
}

void MainWindow::BuildProgramButtons() {
  auto* frame = qt_hooks::Place<qt_hooks::Frame>(this, "", QRect(16, 8, 185, 193));
  const struct {
    const char* name;
    const char* text;
    int top;
    const char* app;
  } buttons[] = {
      {"World", "Vorrik World travel", 24, "Vorrik World"},
      {"City", "Vorrik City", 64, "Vorrik City"},
      {"Weapons", "Vorrik Weaponsmith", 104, "Vorrik Weapons"},
      {"Combat", "Vorrik Combat", 144, "Vorrik Combat"},
  };
  for (const auto& b : buttons) {
    QPushButton* button = AddButton(frame, b.name, b.text, QRect(16, b.top, 153, 33));
    const std::string app = b.app;
    // Starts the program in a normal, active window unless it runs already.
    connect(button, &QPushButton::clicked, this, [app] { STATUS::EnsureRunning(app, 1); });
  }
}

void MainWindow::BuildLists() {
  qt_hooks::AddLabel(this, "", "Maps:", QPoint(208, 16));
  maps_ = new QListWidget(this);
  maps_->setObjectName("Maps");
  maps_->setGeometry(208, 32, 241, 69);
  qt_hooks::AddLabel(this, "", "Weapons:", QPoint(208, 112));
  weapon_ = new QListWidget(this);
  weapon_->setObjectName("Weapon");
  weapon_->setGeometry(208, 128, 241, 69);

  // Both are listed once the load points them at the game's folder.
  world_files_ = new qt_hooks::FileList(this, "*.map");
  world_files_->setObjectName("WorldFiles");
  world_files_->setGeometry(336, 40, 105, 45);
  world_files_->hide();
  weapon_files_ = new qt_hooks::FileList(this, "*.wdn");
  weapon_files_->setObjectName("WeaponFiles");
  weapon_files_->setGeometry(336, 136, 105, 45);
  weapon_files_->hide();
}

void MainWindow::BuildMultiplayer() {
  auto* multiplayer = qt_hooks::Place<qt_hooks::Frame>(this, "", QRect(16, 208, 241, 113));
  multiplayer->SetCaption("Multiplayer");
  // The computers of the game, inside the frame's lines; the timer looks again every second.
  computers_ = new QListWidget(multiplayer);
  computers_->setObjectName("Computers");
  computers_->setGeometry(8, 16, 153, 89);
  computers_->setSelectionMode(QAbstractItemView::SingleSelection);
  join_ = AddButton(multiplayer, "Join", "Join...", QRect(168, 16, 65, 25));
  leave_ = AddButton(multiplayer, "Leave", "Leave", QRect(168, 48, 65, 25));
  attack_ = AddButton(multiplayer, "Attack", "Attack", QRect(168, 80, 65, 25));
  attack_->setEnabled(false);
  connect(join_, &QPushButton::clicked, this, [this] { OpenJoinDialog(); });
  connect(leave_, &QPushButton::clicked, this, [this] { AskToLeave(); });
  connect(attack_, &QPushButton::clicked, this, [this] { AttackChosen(); });
  connect(computers_, &QListWidget::itemSelectionChanged, this,
          [this] { EnableMultiplayerButtons(); });
  presence_ = qt_hooks::AddTimer(this, "Presence", 1000);
  connect(presence_, &QTimer::timeout, this, [this] { ShowComputers(); });
}

void MainWindow::ShowComputers() {
  const std::vector<ComputerLine> computers = Computers();
  std::vector<std::string> lines;
  lines.reserve(computers.size());
  for (const ComputerLine& c : computers) lines.push_back(c.text);
  if (lines == shown_computers_) return;
  shown_computers_ = lines;
  QListWidgetItem* chosen = computers_->currentItem();
  const QByteArray chosen_id =
      chosen != nullptr && chosen->isSelected() ? chosen->data(Qt::UserRole).toByteArray() : "";
  const QSignalBlocker quiet(computers_);
  computers_->clear();
  for (const ComputerLine& c : computers) {
    auto* item = new QListWidgetItem(qt_hooks::Display(c.text), computers_);
    item->setData(Qt::UserRole, QByteArray::fromStdString(c.id));
    item->setData(Qt::UserRole + 1, c.this_computer);
    // Only another computer can be chosen: this one is not a target, nor the line without one.
    if (c.id.empty() || c.this_computer) item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    if (!chosen_id.isEmpty() && !c.this_computer && c.id == chosen_id.toStdString()) {
      computers_->setCurrentItem(item);
    }
  }
  EnableMultiplayerButtons();
}

void MainWindow::EnableMultiplayerButtons() {
  const QList<QListWidgetItem*> chosen = computers_->selectedItems();
  attack_->setEnabled(chosen.size() == 1 &&
                      !chosen[0]->data(Qt::UserRole).toByteArray().isEmpty() &&
                      !chosen[0]->data(Qt::UserRole + 1).toBool());
  Link::BrokerSettings settings;
  leave_->setEnabled(Link::ReadBrokerSettings(&settings));
}

void MainWindow::OpenJoinDialog() {
  auto* dialog = new JoinDialog(this, [this] { Joined(); });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void MainWindow::Joined() {
  // The ID is read once while the cache is on: read it again, since the join may have changed it.
  STATUS::SetCacheLocalID(false);
  STATUS::RetrieveLocalID();
  STATUS::SetCacheLocalID(true);
  ShowComputers();
}

void MainWindow::AskToLeave() {
  Link::BrokerSettings settings;
  if (!Link::ReadBrokerSettings(&settings)) return;
  auto* question = new QMessageBox(
      QMessageBox::Question, "Leave the game",
      qt_hooks::Display("Leave the game on the broker " + settings.host + ":" +
                        std::to_string(settings.port) +
                        "? Messages then go to the programs of this computer only."),
      QMessageBox::Yes | QMessageBox::No, this);
  question->setObjectName("LeaveQuestion");
  question->setAttribute(Qt::WA_DeleteOnClose);
  connect(question, &QMessageBox::finished, this, [this](int answer) {
    if (answer == QMessageBox::Yes) LeaveGame();
  });
  question->open();
}

void MainWindow::LeaveGame() {
  const platform::Result left = Link::Leave();
  if (!left.ok()) {
    QMessageBox::warning(this, "Leave the game",
                         "The broker settings could not be removed: " +
                             QString::fromStdString(platform::Describe(left)) + ".");
  }
  ShowComputers();
}

void MainWindow::AttackChosen() {
  const QList<QListWidgetItem*> chosen = computers_->selectedItems();
  if (chosen.size() != 1) return;
  const std::string target = chosen[0]->data(Qt::UserRole).toByteArray().toStdString();
  if (target.empty() || chosen[0]->data(Qt::UserRole + 1).toBool()) return;
  if (!OrderAttack(target)) {
    QMessageBox::warning(this, "Attack",
                         "The order could not be sent: the message router's queue is not "
                         "registered or cannot be written.");
  }
}

void MainWindow::BuildTurnControl() {
  auto* frame = qt_hooks::Place<qt_hooks::Frame>(this, "", QRect(264, 208, 185, 113));

  button_end_turn_ = new QRadioButton("Turn based game", frame);
  button_end_turn_->setObjectName("ButtonEndTurn");
  button_end_turn_->setGeometry(16, 16, 153, 17);
  button_end_turn_->setChecked(true);

  QPushButton* end_turn = AddButton(frame, "EndTurn", "End turn", QRect(16, 32, 153, 33));

  auto_end_turn_ = new QRadioButton("Time based game", frame);
  auto_end_turn_->setObjectName("AutoEndTurn");
  auto_end_turn_->setGeometry(16, 72, 153, 17);

  qt_hooks::AddLabel(frame, "", "1 day lasts # seconds:", QPoint(16, 88));
  turn_time_ = new QLineEdit("10", frame);
  turn_time_->setObjectName("tTurnTime");
  turn_time_->setGeometry(128, 88, 49, 19);
  turn_time_->setFrame(false);
  QPalette palette = turn_time_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  turn_time_->setPalette(palette);

  // Runs only in a time-based game, so it is stopped at start.
  auto_turn_ = qt_hooks::AddTimer(this, "AutoTurn", 1000);

  connect(button_end_turn_, &QRadioButton::clicked, this, [this] { OnTurnModeClicked(); });
  connect(auto_end_turn_, &QRadioButton::clicked, this, [this] { OnTurnModeClicked(); });
  connect(end_turn, &QPushButton::clicked, this,
          [this] { EndTurnAt(platform::SecondsSinceMidnight()); });
  connect(auto_turn_, &QTimer::timeout, this,
          [this] { AutoTurnTickAt(platform::SecondsSinceMidnight()); });
}

void MainWindow::Load() {
  STATUS::SetCacheLocalID(true);
  platform::ProcessPendingEvents();
  xCreateDatabankStructure();
  platform::ProcessPendingEvents();
  // Registration comes after the structure: programs waiting for "Vorrik" to run find the
  // published folder once it does.
  STATUS::RegisterApplication(kAppName);
  STATUS::RegisterInformation(kAppName, "Author", "Tavo Renn of Quorvel");
  STATUS::RegisterInformation(kAppName, "ID", "ZUN game Vorrik -- Main menu v100");
  ShowComputers();
  presence_->start();
}

void MainWindow::xCreateDatabankStructure() {
  const std::string dir = platform::ProgramFolder();
  world_files_->SetPath(dir);   // Ignore error: the list stays on its previous folder
  weapon_files_->SetPath(dir);  // Ignore error: the list stays on its previous folder
  // A start whose game has not changed finds every entry of "Matrix" in place: adding them all
  // again would rewrite the file eight times and end with the same bytes.
  std::vector<MatrixEntry> entries = PersonEntries(dir);
  for (int k = 0; k < world_files_->FileCount(); ++k)
    entries.push_back(MapEntry(dir, world_files_->FileName(k), k + 1));
  for (int k = 0; k < weapon_files_->FileCount(); ++k)
    entries.push_back(WeaponEntry(dir, weapon_files_->FileName(k), k + 1));
  const bool add = !MatrixHolds(dir, entries);
  my_person_ = IndexPeople(dir, add);

  platform::ProcessPendingEvents();
  for (int k = 0; k < world_files_->FileCount(); ++k)
    maps_->addItem(qt_hooks::Display(IndexMap(dir, world_files_->FileName(k), k + 1, add)));

  platform::ProcessPendingEvents();
  for (int k = 0; k < weapon_files_->FileCount(); ++k)
    weapon_->addItem(qt_hooks::Display(IndexWeapon(dir, weapon_files_->FileName(k), k + 1, add)));
}

void MainWindow::Unload() {
  STATUS::UnregisterApplication(kAppName);
}

void MainWindow::OnTurnModeClicked() {
  if (!auto_end_turn_->isChecked()) {
    auto_turn_->stop();
  } else if (!auto_turn_->isActive()) {
    // Only a stopped timer is started: start() on a running one would begin its second anew,
    // and clicks on the chosen option would hold the turns back for as long as they go on.
    auto_turn_->start();
  }
}

void MainWindow::EndTurnAt(float now) {
  last_turn_time_ = EndTurn(my_person_, now);
}

void MainWindow::AutoTurnTickAt(float now) {
  if (TurnIsDue(last_turn_time_, now, turn_time_->text().toStdString())) EndTurnAt(now);
}

}  // namespace vorrik_main

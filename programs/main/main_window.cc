#include "programs/main/main_window.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "framework/platform/clock.h"
#include "framework/platform/hooks.h"
#include "framework/platform/paths.h"
#include "framework/qt/controls.h"
#include "framework/qt/file_list.h"
#include "framework/qt/frame.h"
#include "framework/status/status.h"
#include "programs/main/databank_structure.h"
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

  world_files_ = new qt_hooks::FileList(this);
  world_files_->setObjectName("WorldFiles");
  world_files_->SetPattern("*.map");
  world_files_->setGeometry(336, 40, 105, 45);
  world_files_->hide();
  weapon_files_ = new qt_hooks::FileList(this);
  weapon_files_->setObjectName("WeaponFiles");
  weapon_files_->SetPattern("*.wdn");
  weapon_files_->setGeometry(336, 136, 105, 45);
  weapon_files_->hide();

  auto* multiplayer = qt_hooks::Place<qt_hooks::Frame>(this, "", QRect(16, 208, 241, 113));
  multiplayer->SetCaption("Multiplayer");
  // The computers of the game, inside the frame's lines; the timer looks again every second.
  computers_ = new QListWidget(multiplayer);
  computers_->setObjectName("Computers");
  computers_->setGeometry(8, 16, 225, 89);
  computers_->setSelectionMode(QAbstractItemView::NoSelection);
  presence_ = qt_hooks::AddTimer(this, "Presence", 1000);
  connect(presence_, &QTimer::timeout, this, [this] { ShowComputers(); });
}

void MainWindow::ShowComputers() {
  const std::vector<std::string> lines = ComputerLines();
  if (lines == shown_computers_) return;
  shown_computers_ = lines;
  computers_->clear();
  for (const std::string& line : lines) computers_->addItem(qt_hooks::Display(line));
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
  my_person_ = IndexPeople(dir);

  platform::ProcessPendingEvents();
  world_files_->SetPath(dir);  // Ignore error: the list stays on its previous folder
  for (int k = 0; k < world_files_->FileCount(); ++k)
    maps_->addItem(qt_hooks::Display(IndexMap(dir, world_files_->FileName(k), k + 1)));

  platform::ProcessPendingEvents();
  weapon_files_->SetPath(dir);  // Ignore error: the list stays on its previous folder
  for (int k = 0; k < weapon_files_->FileCount(); ++k)
    weapon_->addItem(qt_hooks::Display(IndexWeapon(dir, weapon_files_->FileName(k), k + 1)));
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

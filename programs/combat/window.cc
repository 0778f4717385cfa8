#include "programs/combat/window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "framework/data/data.h"
#include "framework/io/io.h"
#include "framework/platform/hooks.h"
#include "framework/platform/text.h"
#include "framework/qt/file_list.h"
#include "framework/status/status.h"
#include "programs/combat/combat.h"

namespace combat {
namespace {

// Places and sizes are laid out in twips; 15 twips make one pixel.
QRect Twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

template <typename Control>
Control* Place(QWidget* parent, const char* name, QRect where) {
  auto* control = new Control(parent);
  control->setObjectName(name);
  control->setGeometry(where);
  return control;
}

// A label that sizes itself to its text, at a place given in twips.
QLabel* AddLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  label->move(left / 15, top / 15);
  label->adjustSize();
  return label;
}

QGroupBox* AddFrame(QWidget* parent, const char* name, const char* caption, QRect where) {
  auto* frame = Place<QGroupBox>(parent, name, where);
  frame->setTitle(QString::fromUtf8(caption));
  return frame;
}

// A horizontal line from (left, y) to (right, y), in twips.
void AddLine(QWidget* parent, const char* name, int left, int right, int y) {
  auto* line = Place<QFrame>(parent, name, QRect(left / 15, y / 15, (right - left) / 15 + 1, 1));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
}

// Databank texts are Windows-1252; value labels follow their text's size.
void ShowValue(QLabel* label, const std::string& text) {
  label->setText(QString::fromStdString(platform::Cp1252ToUtf8(text)));
  label->adjustSize();
}

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent) {
  setObjectName("Window");
  setWindowTitle("Vorrik game -- Combat");
  // Fixed single border: no resizing, no maximize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(7095 / 15, 5655 / 15);

  BuildYourHalf();
  BuildEnemyHalf();

  auto* outcome = AddLabel(this, "Outcome", "You have defeated the enemy!", 480, 5280);
  // 8.25-point bold "MS Sans Serif"; Qt picks the script from the text, so the Central European
  // character set needs no setting of its own.
  QFont font("MS Sans Serif");
  font.setPointSizeF(8.25);
  font.setBold(true);
  outcome->setFont(font);
  outcome->adjustSize();

  reciever_ = new QTimer(this);
  reciever_->setObjectName("Reciever");
  reciever_->setInterval(1000);
  connect(reciever_, &QTimer::timeout, this, &Window::ReceiverTick);
  reciever_->start();
}

void Window::BuildYourHalf() {
  auto* you = AddFrame(this, "Frame1", "You", Twips(120, 120, 3375, 5055));
  AddLabel(you, "Label1", "Attack:", 120, 360);
  attack_ = AddLabel(you, "lAttack", "0", 960, 360);
  AddLabel(you, "Label2", "Defense:", 120, 720);
  defense_ = AddLabel(you, "lDefense", "0", 960, 720);
  AddLabel(you, "Label3", "Speed:", 120, 1080);
  speed_ = AddLabel(you, "lSpeed", "0", 960, 1080);
  AddLabel(you, "lRange", "Ranged attack", 240, 1440)->hide();
  AddLine(you, "Line1", 120, 3240, 1800);
  AddLabel(you, "Label8", "Power:", 120, 2040);
  power_ = AddLabel(you, "lPower", "0", 960, 2040);

  auto* weapons = AddFrame(you, "Frame3", "Weapons", Twips(120, 2400, 3135, 2535));
  weapon_ = Place<QComboBox>(weapons, "Weapon", Twips(120, 240, 2895, 315));
  weapon_->setEditable(false);
  // A click on an entry, or a change by keyboard, shows the chosen weapon.
  connect(weapon_, &QComboBox::activated, this, &Window::WeaponChosen);
  AddLabel(weapons, "Label5", "Attack:", 240, 720);
  weapon_attack_ = AddLabel(weapons, "lwAttack", "0", 1080, 720);
  AddLabel(weapons, "Label6", "Defense:", 240, 960);
  weapon_defense_ = AddLabel(weapons, "lwDefense", "0", 1080, 960);
  AddLabel(weapons, "Label7", "Weight:", 240, 1200);
  weapon_weight_ = AddLabel(weapons, "lwWeight", "0", 1080, 1200);
  AddLabel(weapons, "Label9", "Magic:", 240, 1440)->hide();
  Place<QListWidget>(weapons, "lwMagic", Twips(840, 1440, 2175, 900))->hide();
  weapon_files_ = new qt_hooks::FileList(weapons);
  weapon_files_->setObjectName("WeaponFiles");
  weapon_files_->setGeometry(Twips(1560, 720, 1455, 675));
  weapon_files_->SetPattern("*.wpn");
  weapon_files_->hide();
}

// The enemy half is laid out only; no code fills it.
void Window::BuildEnemyHalf() {
  auto* enemy = AddFrame(this, "Frame2", "Enemy", Twips(3600, 120, 3375, 5055));
  AddLabel(enemy, "Label10", "Attack:", 120, 360);
  AddLabel(enemy, "lEAttack", "0", 960, 360);
  AddLabel(enemy, "Label11", "Defense:", 120, 720);
  AddLabel(enemy, "lEDefense", "0", 960, 720);
  AddLabel(enemy, "Label12", "Speed:", 120, 1080);
  AddLabel(enemy, "lESpeed", "0", 960, 1080);
  AddLabel(enemy, "lERange", "Ranged attack", 240, 1440)->hide();
  AddLine(enemy, "Line2", 120, 3240, 1800);
  AddLabel(enemy, "Label21", "Power:", 120, 2040);
  AddLabel(enemy, "Label26", "0", 960, 2040);

  auto* weapons = AddFrame(enemy, "Frame4", "Weapons", Twips(120, 2400, 3135, 2535));
  Place<QComboBox>(weapons, "EWeapon", Twips(120, 240, 2895, 315));
  AddLabel(weapons, "Label14", "Materials:", 120, 720);
  Place<QListWidget>(weapons, "EMaterials", Twips(120, 960, 2895, 1380));
}

void Window::Load() {
  STATUS::RegisterApplication(kAppName);
  STATUS::RegisterInformation(kAppName, "Author", kAuthor);
  STATUS::RegisterInformation(kAppName, "ID", kVersionId);
  // The main menu publishes the databank folder before it registers, so once it runs the entry
  // below is in place.
  STATUS::EnsureRunning("Vorrik", 4);
  folder_ = Data::Query("C:\\FileLoc", "Vorrik databanks at");
  LoadMyData();
}

void Window::LoadMyData() {
  // A folder the list cannot take leaves it on its previous folder, listed afresh.
  if (!weapon_files_->SetPath(folder_)) weapon_files_->Refresh();

  const std::string person = Data::Query(folder_ + "\\People", "I");
  const std::string speed = Data::Query(person, "Speed");
  ShowValue(speed_, speed);
  ShowValue(attack_, FightingValue(Data::Query(person, "TotalAttack"), speed));
  ShowValue(defense_, FightingValue(Data::Query(person, "TotalDefense"), speed));
  ShowValue(power_, Data::Query(person, "Power"));

  // Refilling selects nothing, so the weapon labels keep what they showed.
  const QSignalBlocker quiet(weapon_);
  weapon_->clear();
  for (int i = 0; i < weapon_files_->FileCount(); ++i) {
    const std::string name = NameOfFile(weapon_files_->FileName(i));
    weapon_->addItem(QString::fromStdString(platform::Cp1252ToUtf8(name)),
                     QByteArray::fromStdString(name));
  }
  weapon_->setCurrentIndex(-1);
}

void Window::WeaponChosen() {
  if (weapon_->currentIndex() < 0) return;
  const std::string name = weapon_->currentData().toByteArray().toStdString();
  const std::string databank = folder_ + "\\" + name + ".wpn";
  ShowValue(weapon_attack_, Data::Query(databank, "Attack"));
  ShowValue(weapon_defense_, Data::Query(databank, "Defense"));
  ShowValue(weapon_weight_, Data::Query(databank, "Weight"));
}

void Window::ReceiverTick() {
  const std::optional<std::string> target = AttackOrderTarget(IO::ReceiveMessage(kAppName, 0));
  if (!target) return;  // not an attack order: taken from the queue and dropped
  // Only orders that come from this computer are obeyed.
  std::string local_id = STATUS::RetrieveLocalID();
  if (IO::LastSource() != local_id) return;
  IO::SendMessage(local_id, *target, kAttackMessage);
}

void Window::Unload() {
  STATUS::UnregisterApplication(kAppName);
}

void Window::closeEvent(QCloseEvent* event) {
  event->accept();
  Unload();
  platform::EndProgram(0);
}

}  // namespace combat

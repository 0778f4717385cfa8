#include "programs/combat/window.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QListWidget>

#include "framework/data/data.h"
#include "framework/io/io.h"
#include "framework/qt/controls.h"
#include "framework/qt/file_list.h"
#include "framework/qt/frame.h"
#include "framework/status/status.h"
#include "programs/combat/combat.h"

namespace combat {
namespace {

using qt_hooks::AddLabel;
using qt_hooks::Place;
using qt_hooks::Twips;

// The names of the controls of one half of the window, "You" or "Enemy".
struct HalfNames {
  const char* frame;
  const char* caption;
  const char* captions[4];  // the labels in front of attack, defense, speed and power
  const char* values[4];    // the labels that show them
  const char* range;
  const char* line;
  const char* weapons;
  int left;  // twips
};

// clang-format off
const HalfNames kHalves[] = {
    {"Frame1", "You", {"Label1", "Label2", "Label3", "Label8"},
     {"lAttack", "lDefense", "lSpeed", "lPower"}, "lRange", "Line1", "Frame3", 120},
    {"Frame2", "Enemy", {"Label10", "Label11", "Label12", "Label21"},
     {"lEAttack", "lEDefense", "lESpeed", "Label26"}, "lERange", "Line2", "Frame4", 3600},
};
// clang-format on

struct Half {
  qt_hooks::Frame* frame;
  QLabel* values[4];
  qt_hooks::Frame* weapons;
};

// Builds a half: the fighting values, each "0" until filled, the hidden "Ranged attack", the
// line above the power, and the frame "Weapons".
Half BuildHalf(QWidget* window, const HalfNames& names) {
  Half half;
  half.frame = Place<qt_hooks::Frame>(window, names.frame, Twips(names.left, 120, 3375, 5055));
  half.frame->SetCaption(names.caption);
  const char* texts[4] = {"Attack:", "Defense:", "Speed:", "Power:"};
  const int tops[4] = {360, 720, 1080, 2040};
  for (int i = 0; i < 4; ++i) {
    AddLabel(half.frame, names.captions[i], texts[i], Twips(120, tops[i]));
    half.values[i] = AddLabel(half.frame, names.values[i], "0", Twips(960, tops[i]));
  }
  AddLabel(half.frame, names.range, "Ranged attack", Twips(240, 1440))->hide();
  // A horizontal line from 120 to 3240 twips, 1800 twips down.
  auto* line = Place<QFrame>(half.frame, names.line, QRect(Twips(120, 1800), QSize(209, 1)));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  half.weapons = Place<qt_hooks::Frame>(half.frame, names.weapons, Twips(120, 2400, 3135, 2535));
  half.weapons->SetCaption("Weapons");
  return half;
}

}  // namespace

// The window of 7095 x 5655 twips grows by the frame of the attacks received below the outcome.
Window::Window(QWidget* parent)
    : ProgramWindow("Vorrik game -- Combat", QSize(7095 / 15, (5655 + 1650) / 15), parent) {
  BuildYourHalf();
  BuildEnemyHalf();
  BuildAttacksReceived();

  auto* outcome = AddLabel(this, "Outcome", "You have defeated the enemy!", Twips(480, 5280));
  // 8.25-point bold "MS Sans Serif"; Qt picks the script from the text, so the Central European
  // character set needs no setting of its own.
  QFont font("MS Sans Serif");
  font.setPointSizeF(8.25);
  font.setBold(true);
  outcome->setFont(font);
  outcome->adjustSize();

  StartReceiver([this] { ReceiverTick(); });
}

void Window::BuildYourHalf() {
  const Half you = BuildHalf(this, kHalves[0]);
  attack_ = you.values[0];
  defense_ = you.values[1];
  speed_ = you.values[2];
  power_ = you.values[3];

  qt_hooks::Frame* weapons = you.weapons;
  weapon_ = Place<QComboBox>(weapons, "Weapon", Twips(120, 240, 2895, 315));
  weapon_->setEditable(false);  // choose only
  // A click on an entry, or a change by keyboard, shows the chosen weapon.
  connect(weapon_, &QComboBox::activated, this, &Window::WeaponChosen);
  AddLabel(weapons, "Label5", "Attack:", Twips(240, 720));
  weapon_attack_ = AddLabel(weapons, "lwAttack", "0", Twips(1080, 720));
  AddLabel(weapons, "Label6", "Defense:", Twips(240, 960));
  weapon_defense_ = AddLabel(weapons, "lwDefense", "0", Twips(1080, 960));
  AddLabel(weapons, "Label7", "Weight:", Twips(240, 1200));
  weapon_weight_ = AddLabel(weapons, "lwWeight", "0", Twips(1080, 1200));
  AddLabel(weapons, "Label9", "Magic:", Twips(240, 1440))->hide();
  Place<QListWidget>(weapons, "lwMagic", Twips(840, 1440, 2175, 900))->hide();
  // Listed once the load points it at the game's folder.
  weapon_files_ = new qt_hooks::FileList(weapons, "*.wpn");
  weapon_files_->setObjectName("WeaponFiles");
  weapon_files_->setGeometry(Twips(1560, 720, 1455, 675));
  weapon_files_->hide();
}

// The enemy half is laid out only; no code fills it.
void Window::BuildEnemyHalf() {
  const Half enemy = BuildHalf(this, kHalves[1]);
  // A drop-down list whose text can also be typed, unlike the player's.
  auto* weapon = Place<QComboBox>(enemy.weapons, "EWeapon", Twips(120, 240, 2895, 315));
  weapon->setEditable(true);
  AddLabel(enemy.weapons, "Label14", "Materials:", Twips(120, 720));
  Place<QListWidget>(enemy.weapons, "EMaterials", Twips(120, 960, 2895, 1380));
}

// The attacks that other computers made on this one, newest first, kept in the game folder.
void Window::BuildAttacksReceived() {
  auto* frame = Place<qt_hooks::Frame>(this, "Frame5", Twips(120, 5640, 6855, 1560));
  frame->SetCaption("Attacks received");
  attacks_ = Place<QListWidget>(frame, "Attacks", Twips(120, 240, 6615, 1200));
  attacks_->setSelectionMode(QAbstractItemView::NoSelection);
}

void Window::Load() {
  folder_ = qt_hooks::StartBesideMainMenu(kAppName, kAuthor, kVersionId);
  LoadMyData();
  ShowAttacksReceived();
}

void Window::ShowAttacksReceived() {
  attacks_->clear();
  for (const AttackReceived& attack : AttacksReceived(folder_)) {
    attacks_->addItem(qt_hooks::Display(AttackLine(attack)));
  }
}

void Window::LoadMyData() {
  weapon_files_->SetPath(folder_);  // Ignore error: the list stays on its previous folder

  const std::string person = Data::Query(folder_ + "\\People", "I");
  const std::string speed = Data::Query(person, "Speed");
  qt_hooks::ShowText(speed_, speed);
  qt_hooks::ShowText(attack_, FightingValue(Data::Query(person, "TotalAttack"), speed));
  qt_hooks::ShowText(defense_, FightingValue(Data::Query(person, "TotalDefense"), speed));
  qt_hooks::ShowText(power_, Data::Query(person, "Power"));

  // Refilling selects nothing, so the weapon labels keep what they showed.
  const QSignalBlocker quiet(weapon_);
  weapon_->clear();
  for (int i = 0; i < weapon_files_->FileCount(); ++i) {
    const std::string name = NameOfFile(weapon_files_->FileName(i));
    weapon_->addItem(qt_hooks::Display(name), QByteArray::fromStdString(name));
  }
  weapon_->setCurrentIndex(-1);
}

void Window::WeaponChosen() {
  if (weapon_->currentIndex() < 0) return;
  const std::string name = weapon_->currentData().toByteArray().toStdString();
  const std::string databank = folder_ + "\\" + name + ".wpn";
  qt_hooks::ShowText(weapon_attack_, Data::Query(databank, "Attack"));
  qt_hooks::ShowText(weapon_defense_, Data::Query(databank, "Defense"));
  qt_hooks::ShowText(weapon_weight_, Data::Query(databank, "Weight"));
}

void Window::ReceiverTick() {
  const std::string message = IO::ReceiveMessage(kAppName, 0);
  const std::optional<std::string> target = AttackOrderTarget(message);
  if (!target) {
    // Not an attack order: taken from the queue and dropped, unless it is an attack that another
    // computer made on this one.
    if (!message.empty() &&
        IsAttackReceived(message, IO::LastSource(), STATUS::RetrieveLocalID()) &&
        !folder_.empty()) {
      RecordAttack(folder_, IO::LastSource());  // Ignore error: the list shows what is kept
      ShowAttacksReceived();
    }
    return;
  }
  // Only orders that come from this computer are obeyed.
  std::string local_id = STATUS::RetrieveLocalID();
  if (IO::LastSource() != local_id) return;
  IO::SendMessage(local_id, *target, kAttackMessage);
}

void Window::Unload() {
  STATUS::UnregisterApplication(kAppName);
}

}  // namespace combat

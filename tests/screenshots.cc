// Saves pictures of the three windows with a game loaded, for the documentation:
//   vorrik_screenshots GAME_FOLDER OUTPUT_FOLDER   (writes main-menu.png, combat.png, city.png)
// The game is copied into C:\Vorrik of a fresh temporary ZUN_ROOT, the main menu loads it from
// there as the installed main menu would, and the combat and city windows find it through what
// the main menu publishes; nothing outside that root is written but the pictures.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPixmap>

#include "framework/data/data.h"
#include "framework/link/settings.h"
#include "framework/platform/paths.h"
#include "framework/qt/show_state.h"
#include "framework/status/status.h"
#include "programs/city/window.h"
#include "programs/combat/combat.h"
#include "programs/combat/window.h"
#include "programs/main/main_window.h"

namespace {

namespace fs = std::filesystem;

// Copies the game into C:\Vorrik of a new ZUN_ROOT and runs from there; "" when it cannot.
std::string InstallGame(const fs::path& game) {
  char root_template[] = "/tmp/vorrik-screenshot-XXXXXX";
  if (mkdtemp(root_template) == nullptr) return "";
  const std::string root = root_template;
  const fs::path folder = fs::path(root) / "c" / "Vorrik";
  std::error_code error;
  fs::create_directories(fs::path(root) / "c" / "Temp", error);
  fs::create_directories(folder, error);
  fs::copy(game, folder, fs::copy_options::recursive, error);
  if (error || chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "cannot copy %s: %s\n", game.c_str(), error.message().c_str());
    fs::remove_all(root, error);  // Ignore error: a temporary folder
    return "";
  }
  setenv("ZUN_ROOT", root.c_str(), 1);
  setenv("TEMP", (fs::path(root) / "c" / "Temp").c_str(), 1);
  unsetenv("ZUN");
  unsetenv("TMP");
  platform::SetProgramForTesting("C:\\Vorrik", "VorrikMain");
  return root;
}

bool Save(QWidget& window, const fs::path& file) {
  qt_hooks::ShowInState(&window, 1);
  QApplication::processEvents();
  if (window.grab().save(QString::fromStdString(file.string()), "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vorrik_screenshots GAME_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  const fs::path output = fs::absolute(argv[2]);
  const std::string root = InstallGame(fs::absolute(argv[1]));
  if (root.empty()) return 1;

  QApplication app(argc, argv);
  int result = 0;
  {
    // The main menu builds and publishes the game and runs, so the others start nothing.
    vorrik_main::MainWindow menu;
    menu.Load();
    // A game on two computers as the router leaves it once both are connected: this computer
    // PC1 has joined, its router runs (this process stands for it) and has heard PC2; PC2 is
    // chosen, ready for Attack.
    Data::Set(STATUS::StatusDatabankPath(), "Local ID", "PC1");
    menu.Joined();
    Data::Set(Link::SettingsDatabank(), "Broker host", "192.168.1.10");
    STATUS::RegisterApplication(Link::kRouterAppName);
    Data::Set(Link::PresenceDatabank(), "PC1", "online");
    Data::Set(Link::PresenceDatabank(), "PC2", "online");
    Data::Set(Link::PresenceDatabank(), "PC3", "offline");
    menu.ShowComputers();
    menu.findChild<QListWidget*>("Computers")->setCurrentRow(1);
    if (!Save(menu, output / "main-menu.png")) result = 1;
    STATUS::UnregisterApplication(Link::kRouterAppName);

    combat::Window combat;
    // PC3, then PC2 have attacked this computer.
    const std::string folder = Data::Query("C:\\FileLoc", "Vorrik databanks at");
    combat::RecordAttack(folder, "PC3");
    combat::RecordAttack(folder, "PC2");
    combat.Load();
    // Show the first weapon, as after a player's choice.
    if (auto* weapon = combat.findChild<QComboBox*>("Weapon"); weapon && weapon->count() > 0) {
      weapon->setCurrentIndex(0);
      combat.WeaponChosen();
    }
    if (!Save(combat, output / "combat.png")) result = 1;
    combat.Unload();

    city::Window city;
    city.Load();
    if (!Save(city, output / "city.png")) result = 1;
    city.Unload();
    menu.Unload();
  }
  std::error_code error;
  fs::remove_all(root, error);  // Ignore error: a temporary folder
  return result;
}

// Saves pictures of the combat and city windows with the sample game loaded, for the
// documentation:
//   vorrik_game_screenshots GAME_FOLDER OUTPUT_FOLDER   (writes combat.png and city.png)
// The game is copied into C:\Vorrik of a fresh temporary ZUN_ROOT and published there as the
// main menu publishes it; nothing outside that root is written but the pictures.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QPixmap>

#include "framework/data/data.h"
#include "framework/platform/paths.h"
#include "framework/qt/show_state.h"
#include "programs/city/window.h"
#include "programs/combat/window.h"

namespace {

bool Save(QWidget& window, const std::filesystem::path& file) {
  qt_hooks::ShowInState(&window, 1);
  QApplication::processEvents();
  if (window.grab().save(QString::fromStdString(file.string()), "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vorrik_game_screenshots GAME_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path game = fs::absolute(argv[1]);
  const fs::path output = fs::absolute(argv[2]);
  char root_template[] = "/tmp/vorrik-screenshot-XXXXXX";
  const char* root = mkdtemp(root_template);
  if (root == nullptr) return 1;
  const fs::path folder = fs::path(root) / "c" / "Vorrik";
  std::error_code error;
  fs::create_directories(fs::path(root) / "c" / "Temp", error);
  fs::create_directories(folder, error);
  fs::copy(game, folder, fs::copy_options::recursive, error);
  if (error) {
    std::fprintf(stderr, "cannot copy %s: %s\n", game.c_str(), error.message().c_str());
    return 1;
  }
  setenv("ZUN_ROOT", root, 1);
  setenv("TEMP", (fs::path(root) / "c" / "Temp").c_str(), 1);
  unsetenv("ZUN");
  unsetenv("TMP");
  platform::SetProgramForTesting("C:\\Vorrik", "VorrikCombat");
  if (chdir(folder.c_str()) != 0) return 1;
  // What the main menu publishes at its start; it is not started here.
  Data::Set("C:\\FileLoc", "Vorrik databanks at", "C:\\Vorrik\\");

  QApplication app(argc, argv);
  int result = 0;
  {
    combat::Window combat;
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
  }
  fs::remove_all(root, error);  // Ignore error: a temporary folder
  return result;
}

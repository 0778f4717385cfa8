// Saves a picture of the main menu with a game loaded, for the documentation:
//   vorrik_main_screenshot GAME_FOLDER OUTPUT.png
// The game is copied into C:\Vorrik of a fresh temporary ZUN_ROOT and the window loads it from
// there as the installed main menu would; nothing outside that root is written but the picture.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QPixmap>

#include "framework/platform/paths.h"
#include "framework/qt/show_state.h"
#include "programs/main/main_window.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vorrik_main_screenshot GAME_FOLDER OUTPUT.png\n");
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
  platform::SetProgramForTesting("C:\\Vorrik", "VorrikMain");
  if (chdir(folder.c_str()) != 0) return 1;

  QApplication app(argc, argv);
  int result = 0;
  {
    vorrik_main::MainWindow window;
    window.Load();
    qt_hooks::ShowInState(&window, 1);
    QApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(output.string()), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", output.c_str());
      result = 1;
    }
    window.Unload();
  }
  fs::remove_all(root, error);  // Ignore error: a temporary folder
  return result;
}

// VorrikMain: the game's main menu.
#include <QApplication>

#include "framework/qt/qt_hooks.h"
#include "framework/qt/show_state.h"
#include "programs/main/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qt_hooks::Install();
  vorrik_main::MainWindow window;
  window.Load();
  // The window appears once the load has finished, as the starting program asked.
  qt_hooks::ShowAsStarted(&window);
  return app.exec();
}

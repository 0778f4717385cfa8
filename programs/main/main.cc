// VorrikMain: the game's main menu.
#include <QApplication>
#include <QTimer>

#include "framework/platform/signals.h"
#include "framework/qt/qt_hooks.h"
#include "framework/qt/show_state.h"
#include "programs/main/main_window.h"

int main(int, char** argv) {
  // The program reads nothing from its command line; Qt gets the program name only.
  int argc = 1;
  QApplication application(argc, argv);
  qt_hooks::Install();
  vorrik_main::MainWindow window;
  // A termination request (logout, kill) closes the window as its close box does, so "Vorrik"
  // is not left registered as running, which would keep the other programs from starting it.
  platform::CatchTerminationRequests();
  QTimer close_request;
  close_request.setInterval(100);
  QObject::connect(&close_request, &QTimer::timeout, &window, [&window] {
    if (platform::TerminationRequested()) window.close();
  });
  close_request.start();
  window.Load();
  // The window appears once the load has finished, as the starting program asked.
  qt_hooks::ShowAsStarted(&window);
  return application.exec();
}

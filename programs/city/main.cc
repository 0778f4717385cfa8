// VorrikCity: the city-management view of the game.
#include <QApplication>
#include <QTimer>

#include "framework/platform/signals.h"
#include "framework/qt/qt_hooks.h"
#include "framework/qt/show_state.h"
#include "programs/city/window.h"

int main(int, char** argv) {
  // The program reads nothing from its command line; Qt gets the program name only.
  int argc = 1;
  QApplication application(argc, argv);
  qt_hooks::Install();
  city::Window window;
  // A termination request (logout, kill) closes the window as its close box does, so the program
  // is no longer registered as running when it ends, even during the load.
  platform::CatchTerminationRequests();
  QTimer close_request;
  close_request.setInterval(100);
  QObject::connect(&close_request, &QTimer::timeout, &window, [&window] {
    if (platform::TerminationRequested()) window.close();
  });
  close_request.start();
  window.Load();
  qt_hooks::ShowAsStarted(&window);
  return application.exec();
}

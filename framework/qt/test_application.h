// The one QApplication of a Qt test process, made on first use.
#pragma once
#include <QApplication>

namespace qttest {

inline QApplication& Application() {
  static int argc = 1;
  static char name[] = "qt_test";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: destroying it among the static objects crashes.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace qttest

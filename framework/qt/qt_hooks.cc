#include "framework/qt/qt_hooks.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "framework/platform/hooks.h"
#include "framework/platform/text.h"

namespace qt_hooks {
namespace {

QString Display(const std::string& text) {
  return QString::fromStdString(platform::Cp1252ToUtf8(text));
}

void ShowWarning(const std::string& title, const std::string& text) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    // No widgets to show it with: the console form.
    fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return;
  }
  QMessageBox::warning(QApplication::activeWindow(), Display(title), Display(text));
}

void ProcessEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

void EndProgram(int code) {
  // At once, as the system ends a program: no event loop, no destructors.
  fflush(nullptr);
  _Exit(code);
}

}  // namespace

void Install() {
  platform::WindowHooks hooks;
  hooks.show_warning = ShowWarning;
  hooks.process_events = ProcessEvents;
  hooks.end_program = EndProgram;
  platform::InstallWindowHooks(hooks);
}

}  // namespace qt_hooks

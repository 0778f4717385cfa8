#include "framework/qt/program_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/platform/hooks.h"
#include "framework/qt/controls.h"
#include "framework/qt/game_icon.h"
#include "framework/status/status.h"

namespace qt_hooks {

ProgramWindow::ProgramWindow(const char* caption, QSize size, QWidget* parent) : QWidget(parent) {
  setObjectName("Window");
  setWindowTitle(QString::fromUtf8(caption));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(size);
  // The places of the controls are laid out for a small, narrow 8-point face (11 pixels at
  // 96 dpi): with the desktop's larger default a label runs under the control beside it.
  QFont small = font();
  small.setPixelSize(11);
  small.setStretch(QFont::Condensed);
  setFont(small);
}

void ProgramWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  Unload();
  platform::EndProgram(0);
}

void ProgramWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (icon_asked_) return;
  icon_asked_ = true;
  // A minimized window is not exposed: its icon is all the desktop shows of it.
  if (isMinimized() || windowHandle() == nullptr) {
    GiveIconOnce();
  } else {
    windowHandle()->installEventFilter(this);
  }
}

void ProgramWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimized before its first exposure, it would wait for the icon until it is restored.
  if (event->type() == QEvent::WindowStateChange && icon_asked_ && isMinimized()) GiveIconOnce();
}

bool ProgramWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
    windowHandle()->removeEventFilter(this);
    // Posted: the exposure paints the window first.
    QTimer::singleShot(0, this, [this] { GiveIconOnce(); });
  }
  return QWidget::eventFilter(watched, event);
}

void ProgramWindow::GiveIconOnce() {
  if (!testAttribute(Qt::WA_SetWindowIcon)) GiveGameIcon(this);
}

QTimer* ProgramWindow::StartReceiver(const std::function<void()>& tick) {
  QTimer* timer = AddTimer(this, "Reciever", 1000);
  connect(timer, &QTimer::timeout, this, tick);
  timer->start();
  return timer;
}

std::string StartBesideMainMenu(const char* app, const char* author, const char* version_id) {
  STATUS::RegisterApplication(app);
  STATUS::RegisterInformation(app, "Author", author);
  STATUS::RegisterInformation(app, "ID", version_id);
  // Shown normally without taking the focus (show state 4).
  STATUS::EnsureRunning("Vorrik", 4);
  return Data::Query(Data::master::kDatabank, Data::master::kVorrikDatabanksAt);
}

}  // namespace qt_hooks

#include "framework/qt/show_state.h"

#include <QWidget>

#include "framework/platform/process.h"

namespace qt_hooks {

void ShowAsStarted(QWidget* window) {
  ShowInState(window, platform::StartShowState());
}

void ShowInState(QWidget* window, int show_state) {
  if (window == nullptr) return;
  const bool keep_focus_away =
      show_state == 4 || show_state == 6 || show_state == 7 || show_state == 8;
  const bool minimized = show_state == 2 || show_state == 6 || show_state == 7;
  // The caller keeps the focus: the window must not activate itself when it appears.
  window->setAttribute(Qt::WA_ShowWithoutActivating, keep_focus_away);
  if (minimized) {
    window->showMinimized();
    return;
  }
  window->showNormal();
  if (!keep_focus_away) {
    window->raise();
    window->activateWindow();
  }
}

}  // namespace qt_hooks

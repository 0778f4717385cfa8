// Shows a program's top-level window the way the program that started it asked: the show state
// travels in ZUN_SHOW_STATE (platform::StartShowState()).
#pragma once

class QWidget;

namespace qt_hooks {

// Shows the window in the show state this program was started with.
void ShowAsStarted(QWidget* window);

// Shows the window in a given show state:
//   1 (and any state not listed here): normal and active, taking the focus;
//   0: not started by another program, shown normally as a program started by hand;
//   4, 8: normal, without taking the focus;
//   2: minimized; 6, 7: minimized without taking the focus.
void ShowInState(QWidget* window, int show_state);

}  // namespace qt_hooks

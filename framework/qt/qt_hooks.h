// The Qt forms of the window hooks, for the three programs with a window.
#pragma once

namespace qt_hooks {

// From now on warnings show as a modal Qt warning box, waits process the Qt event queue, and the
// program ends at once without closing its windows in order. Call after the QApplication exists.
void Install();

}  // namespace qt_hooks

// The Qt forms of the window hooks, for the three programs with a window.
#pragma once

namespace qt_hooks {

// From now on warnings show as a modal Qt warning box, waits process the Qt event queue, and the
// program ends at once without closing its windows in order. The hooks look for the application
// object when they run; without one a warning goes to standard error.
void Install();

}  // namespace qt_hooks

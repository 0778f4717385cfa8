// The game's icon and the desktop entries its windows belong to.
#pragma once
#include <QIcon>
#include <QString>

class QWidget;

namespace qt_hooks {

// The game's icon in every size it is drawn in (16 to 256 pixels), compiled into the program.
QIcon GameIcon();

// Gives the window the game's icon, and the application too when it has none yet (for message
// boxes without a parent window).
void GiveGameIcon(QWidget* window);

// The name (without ".desktop") of the desktop entry of the program registered as `app_name`:
// "org.vorrik." and the name with dots for spaces, as "org.vorrik.Vorrik.City" for "Vorrik City".
QString DesktopEntryName(const char* app_name);

}  // namespace qt_hooks

#include "framework/qt/game_icon.h"

namespace qt_hooks {

QIcon GameIcon() {
  // Drawn from the icon's SVG at each size, so that small sizes stay sharp: Qt picks the nearest.
  static const int kSizes[] = {16, 32, 48, 64, 128, 256};
  QIcon icon;
  for (int size : kSizes) {
    icon.addFile(QString(":/vorrik/vorrik-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

QString DesktopEntryName(const char* app_name) {
  return "org.vorrik." + QString::fromUtf8(app_name).trimmed().replace(' ', '.');
}

}  // namespace qt_hooks

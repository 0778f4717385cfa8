#include "framework/qt/controls.h"

#include <QImageReader>

#include "framework/platform/text.h"

namespace qt_hooks {

QRect Twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

QPoint Twips(int left, int top) {
  return QPoint(left / 15, top / 15);
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QPoint& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(place);
  label->adjustSize();
  return label;
}

QTimer* AddTimer(QObject* parent, const char* name, int interval) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(interval);
  return timer;
}

QString Display(const std::string& text) {
  return QString::fromStdString(platform::Cp1252ToUtf8(text));
}

void ShowText(QLabel* label, const std::string& text) {
  label->setText(Display(text));
  label->adjustSize();
}

QImage ReadPng(const QString& path) {
  // With the format given and its detection off, the reader does not load the image-format
  // plugins (GIF, ICO, JPEG) to ask each whether it reads PNG: that took longer than the read.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace qt_hooks

#include "framework/qt/game_icon.h"

#include "framework/qt/controls.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>

namespace qt_hooks {
namespace {

// The icon's images are decoded at the icon's first use, not when it is made: every window is
// given the icon before it is shown, and a platform that draws no window icons (offscreen) never
// uses it, while decoding the six images took about a tenth of a window's start. Each question is
// answered by a QIcon of the same files, made at the first question, as a QIcon of the files
// answers it. The size asked of this engine is in device pixels already, so the inner icon is
// asked at a device pixel ratio of 1.
class GameIconEngine : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // What pixmap() draws at this size: the nearest image, scaled down to fit when larger.
    return Loaded().pixmap(size, 1.0, mode, state).size();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Loaded().pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Loaded().availableSizes(mode, state);
  }
  // The images are compiled into the program: the icon is never empty.
  bool isNull() override { return false; }
  QIconEngine* clone() const override { return new GameIconEngine; }

 private:
  QIcon& Loaded() {
    if (loaded_.isNull()) {
      // Drawn from the icon's SVG at each size, so that small sizes stay sharp: Qt picks the
      // nearest.
      static const int kSizes[] = {16, 32, 48, 64, 128, 256};
      for (int size : kSizes) {
        loaded_.addPixmap(QPixmap::fromImage(ReadPng(QString(":/vorrik/vorrik-%1.png").arg(size))));
      }
    }
    return loaded_;
  }

  QIcon loaded_;
};

}  // namespace

QIcon GameIcon() {
  return QIcon(new GameIconEngine);
}

void GiveGameIcon(QWidget* window) {
  window->setWindowIcon(GameIcon());
  // After the window's own: an application icon set first would reach the window as well and be
  // handed to the window system twice.
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(GameIcon());
}

QString DesktopEntryName(const char* app_name) {
  return "org.vorrik." + QString::fromUtf8(app_name).trimmed().replace(' ', '.');
}

}  // namespace qt_hooks

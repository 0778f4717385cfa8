// Building a window's controls at fixed places, as the game's windows are laid out. Places are in
// pixels at 96 dpi; layouts given in twips convert with Twips (15 twips make one pixel). Texts from
// databanks are Windows-1252 and are converted only for display.
#pragma once
#include <string>

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace qt_hooks {

// A place and size, or a place, given in twips.
QRect Twips(int left, int top, int width, int height);
QPoint Twips(int left, int top);

// A new control named `name` inside `parent` at `place`.
template <typename Control>
Control* Place(QWidget* parent, const char* name, const QRect& place) {
  auto* control = new Control(parent);
  control->setObjectName(name);
  control->setGeometry(place);
  return control;
}

// A label named `name` showing `text` at `place`, sized to its text.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QPoint& place);

// A timer named `name` that fires every `interval` milliseconds once started.
QTimer* AddTimer(QObject* parent, const char* name, int interval);

// A Windows-1252 text as the windows show it.
QString Display(const std::string& text);
// Shows a Windows-1252 text in a label that sizes itself to its text.
void ShowText(QLabel* label, const std::string& text);

// The PNG image at `path` (a picture compiled into the program), read by Qt's own PNG reader; a
// null image when it cannot be read as a PNG.
QImage ReadPng(const QString& path);

}  // namespace qt_hooks

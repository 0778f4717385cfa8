// The one window of each of the game's programs: named "Window", with a fixed single border (no
// resizing, no maximize button) and the game's icon from its first exposure on, loaded before it
// is shown, and unloaded when it closes.
#pragma once
#include <QSize>
#include <QWidget>
#include <functional>
#include <string>

class QCloseEvent;
class QEvent;
class QShowEvent;
class QTimer;

namespace qt_hooks {

class ProgramWindow : public QWidget {
 public:
  // `size` is the area inside the border, in pixels.
  ProgramWindow(const char* caption, QSize size, QWidget* parent = nullptr);

  // The window's load: the program's start-up, run once before the window is shown.
  virtual void Load() = 0;
  // The unload's bookkeeping: the program is no longer registered as running.
  virtual void Unload() = 0;

 protected:
  // Closing the window runs the unload and ends the program at once: no further event handler
  // runs, even when the close came inside a wait that processes events.
  void closeEvent(QCloseEvent* event) override;
  // The game's icon comes once the window is first on the screen, or at once when it is shown
  // minimized: under X11 handing an icon over decodes every size of it and sends them all to the
  // display server, about a tenth of a window's start, which need not delay its first picture.
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Starts the program's message timer "Reciever", which calls `tick` every second (until `tick`
  // sets another interval), and returns it.
  QTimer* StartReceiver(const std::function<void()>& tick);

 private:
  // Gives the window the game's icon unless it has it.
  void GiveIconOnce();

  bool icon_asked_ = false;  // the icon is given, or comes at the first exposure
};

// The start-up of a game program that runs beside the main menu: registers `app` as running with
// its "Author" and "ID" information, makes sure the main menu runs (it publishes the databank
// folder before it registers) and returns that folder; "" when none was published.
std::string StartBesideMainMenu(const char* app, const char* author, const char* version_id);

}  // namespace qt_hooks

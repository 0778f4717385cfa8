// The floor of a window program's start: a plain QWidget shown, nothing else; with --label, a
// QLabel showing one word instead, which makes Qt set up its fonts as any window with text does.
// Like the game's
// programs, it writes the value of VORRIK_MARK_FIRST_EXPOSURE and a newline to standard output at
// its window's first exposure, so window_start_bench times both to the same point.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class FirstExposureMark : public QObject {
 public:
  explicit FirstExposureMark(const char* mark) : mark_(mark) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (window != nullptr && window->isExposed()) {
        std::fprintf(stdout, "%s\n", mark_);
        std::fflush(stdout);
        QCoreApplication::instance()->removeEventFilter(this);
      }
    }
    return false;
  }

 private:
  const char* mark_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const char* mark = std::getenv("VORRIK_MARK_FIRST_EXPOSURE");
  FirstExposureMark exposure_mark(mark != nullptr ? mark : "");
  if (mark != nullptr && *mark != '\0') application.installEventFilter(&exposure_mark);
  const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
  QWidget plain;
  QLabel word("Vorrik");
  QWidget& window = label ? static_cast<QWidget&>(word) : plain;
  window.show();
  return application.exec();
}

#include "framework/qt/program_main.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QWindow>

#include <cstdio>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "framework/cli/command_line.h"

#include "framework/platform/environment.h"
#include "framework/platform/paths.h"
#include "framework/platform/signals.h"
#include "framework/qt/game_icon.h"
#include "framework/qt/qt_hooks.h"
#include "framework/qt/show_state.h"
#include "framework/status/status.h"

namespace qt_hooks {
namespace {

// The environment variable that asks a program to say when its window is first on the screen.
constexpr char kMarkFirstExposure[] = "VORRIK_MARK_FIRST_EXPOSURE";

// Writes its mark and a newline to standard output at the first exposure of any of the
// program's windows, then looks no further: how a benchmark sees the end of a program's start.
class FirstExposureMark : public QObject {
 public:
  explicit FirstExposureMark(std::string mark) : mark_(std::move(mark)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (window != nullptr && window->isExposed()) {
        std::fprintf(stdout, "%s\n", mark_.c_str());
        std::fflush(stdout);
        QCoreApplication::instance()->removeEventFilter(this);
      }
    }
    return false;
  }

 private:
  std::string mark_;
};

}  // namespace

int AnswerCommandLine(int argc, char** argv, const char* about) {
  const std::string name = platform::ProgramFileName();
  CLI::App app(std::string(about) +
                   " Started without arguments, usually by the main menu or by ./scripts/play.",
               name);
  app.set_version_flag("--version", name + " (Vorrik) " + VORRIK_VERSION,
                       "Print the version and exit");
  return cli::ParseCommandLine(app, argc, argv, name);
}

int RunProgram(const char* program_name, const char* app_name,
               const std::function<std::unique_ptr<ProgramWindow>()>& make_window) {
  // Two copies would read one queue, each getting only some of the messages, and the first to
  // close would mark the other as not running.
  if (!STATUS::ClaimOneCopy(app_name)) {
    std::fprintf(stderr, "%s: %s is already running on this computer; this copy ends.\n",
                 platform::ProgramFileName().c_str(), app_name);
    return 1;
  }
  int argc = 1;
  char* argv[] = {const_cast<char*>(program_name), nullptr};
  platform::IgnoreWriteFailureSignals();
  QApplication application(argc, argv);
  // The desktop entry its windows belong to (the Wayland app id, which the desktop matches with the
  // entry to show its icon and name). The window gives the program its icon once it is shown.
  QGuiApplication::setDesktopFileName(DesktopEntryName(app_name));
  Install();
  const std::string mark = platform::GetEnvironment(kMarkFirstExposure);
  FirstExposureMark exposure_mark(mark);
  if (!mark.empty()) application.installEventFilter(&exposure_mark);
  std::unique_ptr<ProgramWindow> window = make_window();
  platform::CatchTerminationRequests();
  // A termination request (SIGTERM, SIGINT, SIGHUP) closes the window as its close box does, once
  // it arrives: the signal's handler writes into a pipe that the event loop watches. (Without the
  // pipe the signals are not caught, and end the program as they would any other.)
  QSocketNotifier request_pipe(QSocketNotifier::Read);
  if (platform::SignalPipe() >= 0) {
    request_pipe.setSocket(platform::SignalPipe());
    request_pipe.setEnabled(true);
  }
  QObject::connect(&request_pipe, &QSocketNotifier::activated, window.get(), [&window] {
    platform::TakeSignalPipeBytes();
    if (platform::TerminationRequested()) window->close();
  });
  window->Load();
  // The window appears once the load has finished.
  ShowAsStarted(window.get());
  return application.exec();
}

}  // namespace qt_hooks

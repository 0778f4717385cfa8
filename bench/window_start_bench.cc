// The start of each game window beside a minimal Qt program (a QWidget shown), in turns within one
// run: each is timed from the spawn to its window's first exposure, which the program reports on
// its standard output when VORRIK_MARK_FIRST_EXPOSURE asks for it. The programs and the sample
// game are installed in C:\Vorrik of a temporary ZUN_ROOT, as the launcher installs them, with
// their paths registered. VorrikMain is timed while no main menu runs; the other windows, which
// make sure the main menu runs, are timed beside a running VorrikMain, as its buttons start them.
// Each start is ended with SIGTERM after its exposure, and the next starts once it has ended.
// The Qt platform is the environment's QT_QPA_PLATFORM, offscreen when unset; both sides use it.
//
//   window_start_bench [rounds [runs per round]]   (5 and 10 by default): the ratios to the
//                                                    minimal program, and over minimal_label's
//   window_start_bench --syscalls                   each start once under strace, its system
//                                                    calls up to the first exposure counted
//   --before BUILD_FOLDER (first, with either)      also times the five windows of another
//                                                    build (e.g. main's), installed beside these
//                                                    as "<program>-before", in the same runs
//
// Where a window's start goes (perf record --call-graph dwarf of each window, and marks between
// the steps of qt_hooks::RunProgram; December 2026, Qt 6.4, offscreen):
// - About a third of every start, the minimal program's too, is the dynamic loader's: mapping and
//   relocating Qt's 48 libraries (LD_DEBUG=statistics: some 10,700 symbol relocations). The
//   windows load the same libraries as the minimal program and spend the same there.
// - Text costs about a fifth more than a plain QWidget (minimal_label): the first text laid out
//   makes fontconfig read its configuration (some 50 XML files, 170 access and 150 readlink calls)
//   and load a font. Every window shows text, so minimal_label, not the plain QWidget, is the floor
//   a window can come near; 1.1x the plain QWidget is below it.
// - Decoding the game icon's six PNGs, twice (the application's and the window's icon), was the
//   largest part of the windows' own work, 11-17% of each start's processor time: the icon now
//   decodes them at its first use, which offscreen never comes. Under X11 (xcb, Xvfb) that use came
//   at the show, where Qt decodes every size and sends them all to the display server as one
//   property: 10-18% of each window's start (0.15-0.28 of the ratio to the minimal program). The
//   windows now take their icon just after their first exposure. Reading a PNG without naming its
//   format loaded the GIF, ICO and JPEG plugins (and libjpeg) to ask each whether it reads PNG;
//   qt_hooks::ReadPng names the format and turns the detection off.
// - Beyond minimal_label a window spends 7-12 ms of its own (marks between the steps of
//   RunProgram, with the first text laid out beforehand so that fontconfig's setup is counted
//   apart): taking the one-copy lock 0.7 ms, building the controls 2-6 ms (Combat the most),
//   the load 1-4.5 ms (City the most) and showing 0.7-2 ms. The application object (about 6 ms)
//   and the first text (about 8 ms) cost every program with text the same.
// - Most of that is Qt's first use of each kind of control. Where minimal_label takes some 1,110
//   page faults to its exposure, a window takes some 1,280, and the kernel's time is the largest
//   difference (about 6 ms in Combat): the code of list views, combo boxes, line edits with their
//   completer, push and radio buttons, touched for the first time, and the heap the controls
//   fill. Showing a window also makes an accessibility interface for every control shown (Qt
//   does so whether or not a reader listens) and posts Qt events (one eventfd write each, some
//   140 in Combat's start).
// - Each font face a window shows is loaded once, 0.5-0.8 ms each; minimal_label loads one, the
//   desktop's plain face. The windows load their small condensed face and: Combat its bold (the
//   outcome) and the plain face, in which a new line edit lays out its text before it takes the
//   control's font; VorrikMain the plain face (its line edit); City the bold (its 16-pixel
//   name); Weapons the bold, in which its tree's header measures its titles; World none more.
//   Combat's "MS Sans Serif" costs about 0.3 ms more, a fontconfig sort of its substitutes;
//   naming the face that it becomes on this machine would change the look wherever that name
//   leads to another face, so the window keeps it.
// - City decodes five 50-pixel PNGs of its grid (about 1.3 ms) and reads the cities' and
//   people's databanks (under 1 ms). The loads' databank work is otherwise 1-4% of a start.
// - Cut from every start: the one-copy lock emptied its file before writing the program's id,
//   which freed and reallocated its block (0.45-0.6 ms, the slowest system call of a start); it
//   now writes the id over the old one and cuts the file to it. Every databank read ended with a
//   second read into a fresh, zeroed 64 KB chunk (some 13 page faults a start); a regular file's
//   short read now ends it. The windows' hidden file lists were listed in the working folder when
//   made and again in the game's folder at the load; now only at the load.
// - System calls to the first exposure fell by 55-140 a window with the plugins' loading and
//   fewer look-ups of missing databanks, and by 9-29 more with the cuts above (VorrikMain 1,954,
//   the others 1,709-1,889, minimal_label 1,402). A Query of a missing databank still looks its
//   name up three or four times (the presence test, the stamp, the open): "Attacks" is looked at
//   10 times in VorrikCombat's start, each look-up a stat of the path as written and the
//   letter-case search of its folder, some 10 calls; at a few microseconds each that is well
//   under 1% of a start. The other repeated stats (STATUS about 20 times, People and the
//   cities' databanks up to 24) are the stamps that validate each Query's cached answer against
//   other programs' writes.
// - On a busy two-core machine two copies of one build timed side by side (--before the same
//   build folder) differ by up to 0.16 in a median ratio of the time and 0.12 of the processor
//   time: a change of a millisecond or two shows, if at all, in the processor time over several
//   runs. Under Xvfb (QT_QPA_PLATFORM=xcb) the rounds agree far better (a window's ratio within
//   about 0.1 over three rounds, against up to 0.8 offscreen on the same machine), and the
//   windows meet a real display's costs: the X connection, the window manager's properties.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "framework/platform/paths.h"
#include "framework/status/status.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::Clock;

constexpr char kMark[] = "exposed";
constexpr char kGame[] = "C:\\Vorrik";

struct Program {
  std::string app;   // its name in the STATUS registry; "" for the minimal program
  std::string file;  // host path of the installed copy
  std::vector<std::string> arguments;
};

std::vector<std::string> Command(const Program& program) {
  std::vector<std::string> command = {program.file};
  command.insert(command.end(), program.arguments.begin(), program.arguments.end());
  return command;
}

// Starts argv with standard output on a pipe (its read end in *out), standard error thrown
// away; -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& command, int* out) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return -1;
  }
  *out = pipe_ends[0];
  return pid;
}

// Reads the program's output until its mark line; false at its end or after 30 s of silence.
bool WaitForMark(int out) {
  std::string text;
  const std::string line = std::string(kMark) + "\n";
  while (text.find(line) == std::string::npos) {
    pollfd ready = {out, POLLIN, 0};
    if (poll(&ready, 1, 30000) <= 0) return false;
    char buffer[256];
    const ssize_t got = read(out, buffer, sizeof buffer);
    if (got <= 0) return false;
    text.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

// A program started and shown: its process and the read end of its output.
struct Shown {
  pid_t pid = -1;
  int out = -1;
  double seconds = 0;      // from the spawn to the first exposure
  double cpu_seconds = 0;  // processor time its threads had used by then
};

// The processor time that the process's threads have used so far, from the scheduler's count
// (nanoseconds, unlike the clock ticks of /proc/PID/stat); -1 when it cannot be read.
double ProcessorSeconds(pid_t pid) {
  std::error_code error;
  double total = 0;
  bool read = false;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    long long nanoseconds = 0;
    if (stat >> nanoseconds) {
      total += static_cast<double>(nanoseconds) * 1e-9;
      read = true;
    }
  }
  return read ? total : -1;
}

Shown Show(const std::vector<std::string>& command) {
  Shown shown;
  const Clock::time_point start = Clock::now();
  shown.pid = Spawn(command, &shown.out);
  if (shown.pid < 0) return shown;
  if (!WaitForMark(shown.out)) {
    child::Kill(shown.pid);
    close(shown.out);
    shown.pid = -1;
    return shown;
  }
  shown.seconds = bench::Seconds(start);
  shown.cpu_seconds = ProcessorSeconds(shown.pid);
  return shown;
}

// Asks the program to close as a desktop does (SIGTERM) and waits for its end.
void Close(Shown& shown) {
  if (shown.pid <= 0) return;
  child::Stop(shown.pid);
  close(shown.out);
  shown.pid = -1;
}

// One start to the first exposure, then its end: its time and its processor time, which a busy
// machine disturbs less; -1 when it failed.
struct Start {
  double wall = -1;
  double cpu = -1;
};

Start TimeStart(const Program& program) {
  Shown shown = Show(Command(program));
  if (shown.pid < 0) return {};
  Close(shown);
  return {shown.seconds, shown.cpu_seconds};
}

double Median(std::vector<double> samples) {
  return bench::Percentile(std::move(samples), 0.5);
}

// The window programs in the order they are reported, after them the minimal program with one
// word of text (what text alone costs); the plain minimal program is their floor.
const char* const kWindows[] = {"VorrikMain",  "VorrikCombat",  "VorrikCity",
                                "VorrikWorld", "VorrikWeapons", "minimal_label"};
constexpr char kFloor[] = "minimal_window";
constexpr char kLabel[] = "minimal_label";
// The name of a window program of the other build (--before).
constexpr char kBefore[] = "-before";

// The programs timed beside the floor in one turn: the window and, with --before, the other
// build's copy of it.
std::vector<std::string> Variants(const std::map<std::string, Program>& programs,
                                  const std::string& name) {
  std::vector<std::string> variants = {name};
  if (programs.count(name + kBefore) != 0) variants.push_back(name + kBefore);
  return variants;
}

// Installs the programs and the sample game in C:\Vorrik and registers the windows' paths; with
// `before` (a build folder), that build's windows too, each under its name and "-before".
bool Install(const std::string& before, std::map<std::string, Program>* programs) {
  const std::string folder = platform::HostPath(kGame);
  struct Built {
    const char* app;
    const char* file;
  };
  const Built built[] = {{"Vorrik", VORRIK_MAIN},
                         {"Vorrik Combat", VORRIK_COMBAT},
                         {"Vorrik City", VORRIK_CITY},
                         {"Vorrik World", VORRIK_WORLD},
                         {"Vorrik Weapons", VORRIK_WEAPONS},
                         {"", MINIMAL_WINDOW}};
  for (const Built& one : built) {
    const std::string file = child::Install(one.file, folder);
    if (file.empty()) return false;
    const std::string name = fs::path(file).filename().string();
    (*programs)[name] = {one.app, file, {}};
    if (*one.app != '\0') {
      STATUS::RegisterInformation(one.app, "path", std::string(kGame) + "\\" + name + ".EXE");
    }
    if (before.empty() || *one.app == '\0') continue;
    const fs::path built_there =
        fs::path(before) / fs::relative(one.file, VORRIK_BUILD_DIR).string();
    const std::string copy = folder + "/" + name + kBefore;
    std::error_code error;
    fs::copy_file(built_there, copy, fs::copy_options::overwrite_existing, error);
    if (error) {
      std::fprintf(stderr, "window_start_bench: no %s\n", built_there.c_str());
      return false;
    }
    (*programs)[name + kBefore] = {one.app, copy, {}};
  }
  (*programs)[kLabel] = (*programs)[kFloor];
  (*programs)[kLabel].arguments = {"--label"};
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(VORRIK_GAME_DIR, error)) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(),
                  fs::copy_options::overwrite_existing, error);
    if (error) return false;
  }
  return true;
}

// What one start does up to its first exposure, from an `strace -f` log: the calls by name, and
// the paths that were looked at (stat family) more than once.
struct Calls {
  int total = 0;
  std::map<std::string, int> by_name;
  std::map<std::string, int> stats_by_path;
};

Calls CountCalls(const std::string& log_path) {
  Calls calls;
  std::ifstream log(log_path);
  std::string line;
  while (std::getline(log, line)) {
    // "PID name(args) = result", "PID <... name resumed> ...", "PID +++ exited ...".
    std::istringstream words(line);
    std::string pid, call;
    words >> pid;
    std::getline(words, call);
    if (call.empty()) continue;
    call.erase(0, call.find_first_not_of(' '));
    if (call.rfind("<...", 0) == 0 || call.rfind("+++", 0) == 0 || call.rfind("---", 0) == 0)
      continue;
    const size_t paren = call.find('(');
    if (paren == std::string::npos) continue;
    const std::string name = call.substr(0, paren);
    ++calls.total;
    ++calls.by_name[name];
    if (name == "newfstatat" || name == "statx" || name == "stat" || name == "lstat") {
      const size_t open_quote = call.find('"');
      const size_t close_quote = call.find('"', open_quote + 1);
      if (open_quote != std::string::npos && close_quote != std::string::npos)
        ++calls.stats_by_path[call.substr(open_quote + 1, close_quote - open_quote - 1)];
    }
    if (name == "write" && call.find(std::string("\"") + kMark + "\\n\"") != std::string::npos)
      break;  // the first exposure: the start is over
  }
  return calls;
}

// Runs the program once under strace and counts its calls up to the first exposure.
bool TraceStart(const Program& program, const std::string& log_path, Calls* calls) {
  std::vector<std::string> command = {"/usr/bin/strace", "-f", "-qq", "-o", log_path};
  for (const std::string& word : Command(program)) command.push_back(word);
  Shown shown = Show(command);
  if (shown.pid < 0) return false;
  // The program is strace's child: it is asked to close, and strace ends with it.
  std::ifstream children("/proc/" + std::to_string(shown.pid) + "/task/" +
                         std::to_string(shown.pid) + "/children");
  pid_t traced = -1;
  if (children >> traced) kill(traced, SIGTERM);
  Close(shown);
  *calls = CountCalls(log_path);
  return calls->total > 0;
}

int Syscalls(const std::map<std::string, Program>& programs, const std::string& root) {
  if (access("/usr/bin/strace", X_OK) != 0) {
    std::fprintf(stderr, "window_start_bench: --syscalls needs /usr/bin/strace\n");
    return 1;
  }
  const char* const kinds[] = {"openat", "newfstatat", "statx",  "access",     "readlink", "read",
                               "write",  "pwrite64",   "rename", "renameat2",  "mkdir",    "unlink",
                               "fsync",  "flock",      "fcntl",  "getdents64", "mmap"};
  std::printf("System calls of a start up to the first exposure (strace -f):\n");
  std::printf("%-21s %6s", "program", "total");
  for (const char* kind : kinds) std::printf(" %s", kind);
  std::printf("\n");
  std::vector<std::string> order = {kFloor};
  for (const char* window : kWindows) {
    for (const std::string& variant : Variants(programs, window)) order.push_back(variant);
  }
  std::map<std::string, Calls> counted;
  Shown menu;
  for (const std::string& name : order) {
    // The other windows start beside a running main menu.
    if (name == "VorrikCombat") {
      menu = Show({programs.at("VorrikMain").file});
      if (menu.pid < 0) return 1;
    }
    Calls calls;
    if (!TraceStart(programs.at(name), root + "/" + name + ".strace", &calls)) {
      std::fprintf(stderr, "window_start_bench: %s could not be traced\n", name.c_str());
      Close(menu);
      return 1;
    }
    std::printf("%-21s %6d", name.c_str(), calls.total);
    for (const char* kind : kinds) std::printf(" %d", calls.by_name[kind]);
    std::printf("\n");
    counted[name] = calls;
  }
  Close(menu);
  std::printf("\nPaths inside ZUN_ROOT looked at (stat family) more than once in one start:\n");
  for (const std::string& name : order) {
    for (const auto& [path, times] : counted[name].stats_by_path) {
      if (times > 1 && path.rfind(root, 0) == 0)
        std::printf("  %-21s %3dx %s\n", name.c_str(), times, path.substr(root.size()).c_str());
    }
  }
  return 0;
}

// The ratios of each program's medians to the floor's, round by round: of the time to the first
// exposure, and of the processor time used by then.
struct Ratios {
  std::map<std::string, std::vector<double>> wall;
  std::map<std::string, std::vector<double>> cpu;
};

// Times each window beside the minimal program, `runs` starts of each a round, alternating (the
// other build's copy after it), and adds each round's ratios of the medians to *ratios (printing
// them) unless ratios is null. The windows after VorrikMain start beside a running main menu.
// false when a start failed.
bool Rounds(const std::map<std::string, Program>& programs, int rounds, int runs, Ratios* ratios) {
  for (int round = 1; round <= rounds; ++round) {
    Shown menu;
    for (const char* name : kWindows) {
      if (std::string(name) == "VorrikCombat") {
        menu = Show({programs.at("VorrikMain").file});
        if (menu.pid < 0) {
          std::fprintf(stderr, "window_start_bench: the main menu did not show its window\n");
          return false;
        }
      }
      const std::vector<std::string> variants = Variants(programs, name);
      std::map<std::string, std::vector<double>> times, cpu_times;
      std::vector<double> floor, cpu_floor;
      for (int run = 0; run < runs; ++run) {
        const Start floor_start = TimeStart(programs.at(kFloor));
        if (floor_start.wall < 0) {
          std::fprintf(stderr, "window_start_bench: %s did not show its window\n", kFloor);
          Close(menu);
          return false;
        }
        floor.push_back(floor_start.wall);
        cpu_floor.push_back(floor_start.cpu);
        for (const std::string& variant : variants) {
          const Start start = TimeStart(programs.at(variant));
          if (start.wall < 0) {
            std::fprintf(stderr, "window_start_bench: %s did not show its window\n",
                         variant.c_str());
            Close(menu);
            return false;
          }
          times[variant].push_back(start.wall);
          cpu_times[variant].push_back(start.cpu);
        }
      }
      if (ratios == nullptr) continue;
      for (const std::string& variant : variants) {
        ratios->wall[variant].push_back(Median(times[variant]) / Median(floor));
        ratios->cpu[variant].push_back(Median(cpu_times[variant]) / Median(cpu_floor));
        std::printf(
            "round %d %-20s %7.2f ms / %7.2f ms = %5.2fx   processor %6.2f ms / %6.2f ms = "
            "%5.2fx\n",
            round, variant.c_str(), Median(times[variant]) * 1e3, Median(floor) * 1e3,
            ratios->wall[variant].back(), Median(cpu_times[variant]) * 1e3, Median(cpu_floor) * 1e3,
            ratios->cpu[variant].back());
      }
      std::fflush(stdout);
    }
    Close(menu);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string before;
  if (argc > 2 && std::string(argv[1]) == "--before") {
    std::error_code error;
    before = fs::absolute(argv[2], error).string();
    argc -= 2;
    argv += 2;
  }
  const bool syscalls = argc > 1 && std::string(argv[1]) == "--syscalls";
  const int rounds = !syscalls && argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const int runs = !syscalls && argc > 2 ? std::max(1, atoi(argv[2])) : 10;
  const std::string root =
      testenv::MakeTempRoot("zun-window-start", "Vorrik", "window_start_bench");
  if (root.empty()) return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("VORRIK_MARK_FIRST_EXPOSURE", kMark, 1);
  unsetenv("ZUN_SHOW_STATE");
  std::map<std::string, Program> programs;
  if (!Install(before, &programs)) {
    std::fprintf(stderr, "window_start_bench: could not install the programs in %s\n",
                 root.c_str());
    return 1;
  }
  // A first start of each on the fresh root makes the game's index databanks and the registry's
  // entries; the rounds time the starts that follow, as a player's every day.
  if (!Rounds(programs, 1, 1, nullptr)) return 1;
  if (syscalls) {
    const int result = Syscalls(programs, root);
    testenv::RemoveTempRoot(root);
    return result;
  }

  Ratios ratios;
  if (!Rounds(programs, rounds, runs, &ratios)) return 1;
  std::printf(
      "\nFirst exposure, window / minimal Qt program (%s), %d rounds of %d runs:"
      " median ratio [min, max]\n%-22s %-22s %-22s %s\n",
      getenv("QT_QPA_PLATFORM"), rounds, runs, "", "time", "processor time",
      "time / minimal_label's");
  for (const char* name : kWindows) {
    for (const std::string& variant : Variants(programs, name)) {
      // Against the floor with one word of text: each round's ratio over minimal_label's ratio
      // of the same round.
      std::vector<double> over_label;
      const std::vector<double>& label = ratios.wall[kLabel];
      for (size_t round = 0; round < ratios.wall[variant].size() && round < label.size(); ++round)
        over_label.push_back(ratios.wall[variant][round] / label[round]);
      std::vector<double> wall = ratios.wall[variant];
      std::vector<double> cpu = ratios.cpu[variant];
      std::sort(wall.begin(), wall.end());
      std::sort(cpu.begin(), cpu.end());
      std::sort(over_label.begin(), over_label.end());
      std::printf("  %-20s %5.2fx [%5.2f, %5.2f]   %5.2fx [%5.2f, %5.2f]", variant.c_str(),
                  Median(wall), wall.front(), wall.back(), Median(cpu), cpu.front(), cpu.back());
      if (variant != kLabel && !over_label.empty()) {
        std::printf("   %5.2fx [%5.2f, %5.2f]", Median(over_label), over_label.front(),
                    over_label.back());
      }
      std::printf("\n");
    }
  }
  testenv::RemoveTempRoot(root);
  return 0;
}

// The console's parser: one command line in, its exit status out. CLI11 gives every group and
// command -h/--help, `--` to end options and usage errors; the groups add their commands.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/zun/commands.h"
#include "tools/zun/shell_words.h"

namespace zun {
namespace {

const char kFooter[] =
    R"(With no arguments on a terminal, zun is an interactive shell: a prompt, line editing
and history; Ctrl-D ends it. With no arguments otherwise, or with -, zun reads commands from
standard input, one a line, and runs them all in one process, so that caches, file numbers
and logs behave as within one program run. Words are split and quoted as a POSIX shell
splits them ('...', "...", backslash escapes, $'...' with C escapes such as $'\r\n'); a line
may begin with "zun"; # starts a comment. Each command's output is flushed when it ends, so
that another program can drive zun through pipes. A failing line prints its reason and the
script goes on; zun then ends with the highest status of its lines.

A DATABANK or PATH that begins with /, ./ or ../ is a host path; any other name is used as
the system uses it: with a drive (C:\FileLoc) or below the console's folder. Use -- before a
text that begins with "-" (zun send -- "-5 gold").

Encoding: the game keeps its texts in Windows-1252. When the locale's character set is UTF-8,
zun converts its arguments to Windows-1252 and what it prints back to UTF-8; an argument with
a character Windows-1252 cannot hold is refused and nothing is done. --raw passes bytes as
they are, both ways. Files on disk have UTF-8 names: "Nörthreach.map" is "Nörthreach.map" in
the game; a file whose name Windows-1252 cannot write is not seen by the game.

Exit status: 0 done; 1 not done or not found (a query with no value, a write that did not
happen, a program not installed, no router), the reason on standard error; 2 misuse (an
unknown command, a missing or extra argument, a bad number or character).)";

// True when the words ask for bytes as they are: "--raw" before any "--".
bool AsksForRaw(const Words& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--raw") return true;
  }
  return false;
}

// The first word that stands where a command is expected and names none; "" when there is none.
// CLI11 would only say that a command is missing.
std::string UnknownCommand(CLI::App& app, const Words& words) {
  CLI::App* at = &app;
  for (const std::string& word : words) {
    if (word == "--") break;
    if (word.starts_with("-")) continue;
    const std::vector<CLI::App*> commands = at->get_subcommands({});
    if (commands.empty()) break;  // a command: the rest are its arguments
    CLI::App* next = nullptr;
    for (CLI::App* command : commands)
      if (command->check_name(word)) next = command;
    if (next == nullptr) {
      std::string path = word;
      for (const CLI::App* up = at; up != nullptr && up->get_parent() != nullptr;
           up = up->get_parent())
        path = up->get_name() + " " + path;
      return path;
    }
    at = next;
  }
  return "";
}

// The CLI11 error, shown as the console's other errors are.
int ParseFailure(const CLI::ParseError& error, const CLI::App& app) {
  std::string message = error.what();
  // The command whose arguments were wrong names the help that explains them.
  const CLI::App* command = &app;
  while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
  std::string help = command->get_name();
  for (const CLI::App* parent = command->get_parent(); parent != nullptr;
       parent = parent->get_parent())
    help = parent->get_name() + " " + help;
  return Misuse(message + " (" + help + " --help explains)");
}

}  // namespace

std::string VersionText() {
  return std::string("zun (Vorrik) ") + VORRIK_VERSION;
}

std::unique_ptr<CLI::App> MakeParser(int* status) {
  auto app = std::make_unique<CLI::App>(
      "zun, the console of the Vorrik game: databanks, queues, messages and the status "
      "registry from the shell.",
      "zun");
  app->set_version_flag("--version", VersionText(), "Print the version and exit");
  app->set_help_all_flag("--help-all", "Print the help of every command and exit");
  app->add_flag("--raw")->description(
      "Pass texts as bytes, without converting them from and to UTF-8");
  app->require_subcommand(1);
  // Options of the console itself (--raw) may follow a command's words too.
  app->fallthrough();
  AddDbCommands(app.get(), status);
  AddLogCommands(app.get(), status);
  AddQueueCommands(app.get(), status);
  AddStatusCommands(app.get(), status);
  AddMessageCommands(app.get(), status);
  AddRouterCommands(app.get(), status);
  AddRootCommand(app.get(), status);
  // Set last, so that the commands do not repeat it under their own help.
  app->footer(kFooter);
  return app;
}

int RunCommand(const Words& typed) {
  const bool was_converting = Converting();
  if (AsksForRaw(typed)) SetConverting(false);
  Words words;
  for (const std::string& word : typed) {
    std::string converted;
    if (!FromUser(word, &converted)) {
      SetConverting(was_converting);
      return kMisuse;
    }
    words.push_back(converted);
  }

  int status = kDone;
  const std::unique_ptr<CLI::App> parser = MakeParser(&status);
  CLI::App& app = *parser;
  if (const std::string unknown = UnknownCommand(app, words); !unknown.empty()) {
    SetConverting(was_converting);
    return Misuse("unknown command '" + unknown + "' (zun --help lists the commands)");
  }

  // CLI11 takes the words last first.
  Words reversed(words.rbegin(), words.rend());
  int result = kDone;
  try {
    app.parse(reversed);
    result = status;
  } catch (const CLI::CallForHelp& e) {
    result = app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    result = app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    result = app.exit(e);
  } catch (const CLI::ParseError& e) {
    result = ParseFailure(e, app);
  }
  std::fflush(stdout);
  SetConverting(was_converting);
  return result;
}

int RunLine(std::string_view line) {
  Words words;
  std::string error;
  if (!SplitShellWords(line, &words, &error)) return Misuse(error + ": " + std::string(line));
  if (!words.empty() && words[0] == "zun") words.erase(words.begin());
  if (words.empty()) return kDone;
  if (words[0] == "-") return Misuse("'-' is no command inside a script");
  return RunCommand(words);
}

}  // namespace zun

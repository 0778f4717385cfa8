// zun_commands: prints the console's commands as its own parser knows them, so that what is made
// from them follows zun: the bash completion (every command and option `zun --help` knows, and
// nothing else), or the COMMANDS section of zun's manual page (a help2man include). The build
// runs it; the package installs the completion where bash-completion looks for `zun`.
// Usage: zun_commands bash | zun_commands man
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/zun/commands.h"

namespace {

// What one command (or group, or the console itself) accepts next.
struct Node {
  std::vector<std::string> commands;  // its subcommands
  std::vector<std::string> options;   // its options, and those it passes on to its parents
  std::vector<std::string> valued;    // the options among them that take a value
};

// The names an option is given by on the command line ("-h", "--help"); none for an argument.
std::vector<std::string> OptionNames(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& name : option.get_snames()) names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
  return names;
}

// Adds the shown options of `app` to `node`, leaving out names it has already.
void AddOptions(const CLI::App& app, Node* node) {
  std::set<std::string> known(node->options.begin(), node->options.end());
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty()) continue;  // a hidden option
    for (const std::string& name : OptionNames(*option)) {
      if (!known.insert(name).second) continue;
      node->options.push_back(name);
      if (option->get_type_size_max() > 0) node->valued.push_back(name);
    }
  }
}

// Every command below `app`, by its path of names ("zun" for the console itself, "zun db",
// "zun db query"): bash's associative arrays take no empty key.
void Walk(const CLI::App& app, const std::string& path, std::map<std::string, Node>* nodes) {
  Node& node = (*nodes)[path];
  AddOptions(app, &node);
  // A command that falls through passes the options it does not know to its parent.
  for (const CLI::App* up = &app; up->get_fallthrough() && up->get_parent() != nullptr;
       up = up->get_parent())
    AddOptions(*up->get_parent(), &node);
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_group().empty()) continue;  // a hidden command
    std::vector<std::string> names = {command->get_name()};
    for (const std::string& alias : command->get_aliases()) names.push_back(alias);
    for (const std::string& name : names) node.commands.push_back(name);
    for (const std::string& name : names) Walk(*command, path + " " + name, nodes);
  }
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// One bash associative array: each command's path to a list of words.
void PrintTable(const char* name, const std::map<std::string, Node>& nodes,
                std::vector<std::string> Node::*list) {
  std::printf("  local -A %s=(\n", name);
  for (const auto& [path, node] : nodes) {
    if (!(node.*list).empty())
      std::printf("    [\"%s\"]=\"%s\"\n", path.c_str(), Joined(node.*list).c_str());
  }
  std::printf("  )\n");
}

// The completion function: the words typed so far lead through the commands to the one being
// given; then an option of it, a subcommand, or a file name (its arguments are databanks and
// other files, or texts) is offered.
const char kBashFunction[] = R"(  local cur="${COMP_WORDS[COMP_CWORD]}" path=zun word i arguments=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    if [[ "$word" == -* ]]; then
      # The value of an option is no command.
      [[ " ${valued[$path]} " == *" $word "* ]] && ((i++))
      continue
    fi
    if [[ $arguments -eq 0 && " ${commands[$path]} " == *" $word "* ]]; then
      path="$path $word"
    else
      arguments=1
    fi
  done
  if [[ $COMP_CWORD -gt 1 && " ${valued[$path]} " == *" ${COMP_WORDS[COMP_CWORD - 1]} "* ]]; then
    compopt -o default
    COMPREPLY=()
  elif [[ "$cur" == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${options[$path]}" -- "$cur")
  elif [[ $arguments -eq 0 && -n "${commands[$path]}" ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${commands[$path]}" -- "$cur")
  else
    compopt -o default
    COMPREPLY=()
  fi
}
complete -F _zun zun
)";

int PrintBash(const std::map<std::string, Node>& nodes) {
  std::printf(
      "# bash completion for zun, the console of the Vorrik game: its commands and options.\n"
      "# Made by the build from the console's own parser (zun_commands bash).\n"
      "_zun() {\n");
  PrintTable("commands", nodes, &Node::commands);
  PrintTable("options", nodes, &Node::options);
  PrintTable("valued", nodes, &Node::valued);
  std::fputs(kBashFunction, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// A text for roff: backslashes and hyphens escaped, a leading dot or quote kept as text.
std::string Roff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Each command that runs (one without subcommands below it): its words, its arguments, what it
// does and its own options.
void PrintManCommands(const CLI::App& app, const std::string& path) {
  const std::vector<const CLI::App*> commands = app.get_subcommands({});
  if (commands.empty()) {
    std::string arguments;
    std::string options;
    for (const CLI::Option* option : app.get_options()) {
      if (option->get_group().empty() || option == app.get_help_ptr() ||
          option == app.get_help_all_ptr())
        continue;
      if (option->get_positional() && OptionNames(*option).empty()) {
        std::string name = option->get_name();
        if (option->get_items_expected_max() > 1) name += "...";
        if (!option->get_required()) name = "[" + name + "]";
        arguments += " \\fI" + Roff(name) + "\\fR";
      } else {
        std::string names;
        for (const std::string& name : OptionNames(*option))
          names += (names.empty() ? "" : ", ") + name;
        const std::string type = option->get_type_name();
        options += ".br\n\\fB" + Roff(names) + "\\fR" +
                   (option->get_type_size_max() > 0 && !type.empty() ? " \\fI" + Roff(type) + "\\fR"
                                                                     : "") +
                   ": " + Roff(option->get_description()) + "\n";
      }
    }
    std::printf(".TP\n\\fB%s\\fR%s\n%s\n%s", Roff(path).c_str(), arguments.c_str(),
                Roff(app.get_description()).c_str(), options.c_str());
    return;
  }
  for (const CLI::App* command : commands) {
    if (command->get_group().empty()) continue;
    PrintManCommands(*command, path + " " + command->get_name());
  }
}

int PrintMan(const CLI::App& zun) {
  std::printf(
      "[COMMANDS]\n"
      "Each command, with its arguments (in brackets when they may be left off; ... takes the "
      "remaining words) and its own options; \\fBzun\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR "
      "says more.\n");
  PrintManCommands(zun, "zun");
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string form = argc == 2 ? argv[1] : "";
  if (form != "bash" && form != "man") {
    std::fprintf(stderr, "Usage: zun_commands bash | zun_commands man\n");
    return 2;
  }
  int status = zun::kDone;
  const std::unique_ptr<CLI::App> parser = zun::MakeParser(&status);
  if (form == "man") return PrintMan(*parser);
  std::map<std::string, Node> nodes;
  Walk(*parser, "zun", &nodes);
  return PrintBash(nodes);
}

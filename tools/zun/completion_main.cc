// zun_completion: prints the bash completion of the console, made from the console's own parser,
// so that every command and option `zun --help` knows is completed and nothing else. The build
// runs it; the package installs what it prints where bash-completion looks for `zun`.
// Usage: zun_completion bash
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
      "# Made by the build from the console's own parser (zun_completion bash).\n"
      "_zun() {\n");
  PrintTable("commands", nodes, &Node::commands);
  PrintTable("options", nodes, &Node::options);
  PrintTable("valued", nodes, &Node::valued);
  std::fputs(kBashFunction, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) != "bash") {
    std::fprintf(stderr, "Usage: zun_completion bash\n");
    return 2;
  }
  int status = zun::kDone;
  const std::unique_ptr<CLI::App> parser = zun::MakeParser(&status);
  std::map<std::string, Node> nodes;
  Walk(*parser, "zun", &nodes);
  return PrintBash(nodes);
}

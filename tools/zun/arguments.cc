// The console's edges: exit statuses with their reasons, the user's encoding, names of databank
// arguments and the positional arguments of a command.
#include <cstdio>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/platform/paths.h"
#include "framework/platform/text.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

bool converting = false;

void Complain(const std::string& message) {
  const std::string text = "zun: " + ForUser(message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

void SetConverting(bool on) {
  converting = on;
}

bool Converting() {
  return converting;
}

bool FromUser(const std::string& word, std::string* converted) {
  if (!converting || !platform::HasHighByte(word)) {
    *converted = word;
    return true;
  }
  if (platform::Utf8ToCp1252Exact(word, converted)) return true;
  // The word is shown as typed: the user's terminal can show it.
  std::fprintf(stderr,
               "zun: '%s' holds a character that Windows-1252 cannot hold; nothing was done "
               "(--raw passes bytes as they are)\n",
               word.c_str());
  return false;
}

std::string ForUser(std::string_view text) {
  if (!converting || !platform::HasHighByte(text)) return std::string(text);
  return platform::Cp1252ToUtf8(text);
}

void PrintLine(std::string_view text) {
  const std::string shown = ForUser(text);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fputc('\n', stdout);
}

void PrintText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  if (out.empty() || out.back() != '\n') out += '\n';
  out = ForUser(out);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int Misuse(const std::string& message) {
  Complain(message);
  return kMisuse;
}

int NotDone(const std::string& message) {
  Complain(message);
  return kNotDone;
}

int Reported(const platform::Result& result) {
  if (result.ok()) return kDone;
  return NotDone(platform::Describe(result));
}

std::string ArgumentName(const std::string& argument) {
  // Host paths become Windows names; every other name resolves as the system resolves it. A
  // converted argument is in Windows-1252 already, while the host knows the name in UTF-8.
  if (argument.starts_with("/") || argument.starts_with("./") || argument.starts_with("../"))
    return platform::WindowsName(converting ? platform::Cp1252ToUtf8(argument) : argument);
  return argument;
}

CLI::App* AddCommand(CLI::App* group, const std::string& name, const std::string& usage,
                     const std::string& help, int* status,
                     const std::function<int(const Words&)>& run) {
  CLI::App* command = group->add_subcommand(name, help);
  Words names;
  for (size_t start = 0; start < usage.size();) {
    size_t end = usage.find(' ', start);
    if (end == std::string::npos) end = usage.size();
    if (end > start) names.push_back(usage.substr(start, end - start));
    start = end + 1;
  }
  // Sized before binding: the options keep pointers to the elements, which live as long as the
  // command's callback.
  auto values = std::make_shared<Words>(names.size());
  auto rest = std::make_shared<Words>();  // the words of a last argument "NAME..."
  auto options = std::make_shared<std::vector<CLI::Option*>>();
  for (size_t i = 0; i < names.size(); ++i) {
    const bool optional = names[i].starts_with("[");
    const bool many = names[i].ends_with("...");
    std::string argument = optional ? names[i].substr(1, names[i].size() - 2) : names[i];
    if (many) argument.resize(argument.size() - 3);
    CLI::Option* option =
        many ? command->add_option(argument, *rest) : command->add_option(argument, (*values)[i]);
    option->type_name("");
    if (!optional) option->required();
    options->push_back(option);
  }
  command->callback([status, values, rest, options, run] {
    // Optional arguments come last; those not given are left off.
    Words given = *values;
    while (!given.empty() && (*options)[given.size() - 1]->count() == 0) given.pop_back();
    if (!rest->empty()) {
      given.pop_back();
      given.insert(given.end(), rest->begin(), rest->end());
    }
    *status = run(given);
  });
  return command;
}

}  // namespace zun

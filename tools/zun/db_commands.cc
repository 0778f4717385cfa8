// zun db COMMAND ...: each command runs the databank operation of the same name and prints its
// result on one line (nothing for an operation without a result). A query that finds nothing
// still prints its empty line, so that a program driving zun reads one line per query, and ends
// with status 1; so does a write that did not happen.
#include <charconv>
#include <cstdio>
#include <functional>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

// Prints an operation's answer on one line; returns the exit status 0.
int Print(const std::string& text) {
  PrintLine(text);
  return kDone;
}

// Prints an answer that may be empty: an empty one is "not found", with its reason.
int Found(const std::string& text, const std::string& reason) {
  PrintLine(text);
  return text.empty() ? NotDone(reason) : kDone;
}

// A databank argument as the store takes it; "" when a host path has no Windows name.
std::string Bank(const std::string& argument) {
  return ArgumentName(argument);
}

// Runs an operation that has no result; returns the exit status 0.
template <typename Operation, typename... Args>
int Done(Operation operation, const Args&... args) {
  operation(args...);
  return 0;
}

// A whole number in 32 bits, written with an optional sign and digits only.
bool ParseNumber(const std::string& text, int32_t* number) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [rest, error] = std::from_chars(begin, end, *number);
  return begin != end && error == std::errc() && rest == end;
}

struct DbCommand {
  const char* name;
  const char* arguments;
  const char* help;
  int (*run)(const Words& a);  // a: the command's arguments, already counted
};

// Runs a command with its number argument, or reports a misuse when the text is no whole number.
int WithNumber(const char* command, const std::string& text,
               const std::function<int(int32_t)>& run) {
  int32_t number = 0;
  if (!ParseNumber(text, &number))
    return Misuse(std::string("db ") + command + ": '" + text + "' is not a whole number");
  return run(number);
}

int Dump(const Words& a) {
  const std::string path = Data::ResolveDatabankPath(ArgumentName(a[0]));
  if (!platform::FileExists(path)) return NotDone("db dump: there is no databank " + path);
  int file = platform::OpenFile(path, platform::OpenMode::kInput);
  if (file == 0) return NotDone("db dump: cannot read " + path);
  std::string line;
  for (int number = 1; platform::ReadLine(file, &line); ++number) {
    std::printf("%5d  ", number);
    Print(line);
  }
  platform::CloseFile(file);
  return kDone;
}

// Set and RemoveEntry through their checked forms: 1 when the write did not happen.
int Write(const char* command, const std::string& argument,
          const std::function<platform::Result(const std::string& bank)>& write) {
  const std::string bank = Bank(argument);
  if (bank.empty())
    return NotDone(std::string("db ") + command + ": '" + argument + "' has no name");
  return Reported(write(bank));
}

int Switch(const Words& a, void (*set_off)(bool), const char* command) {
  if (a[0] != "off" && a[0] != "on")
    return Misuse(std::string("db ") + command + ": say off or on, not '" + a[0] + "'");
  set_off(a[0] == "off");
  return 0;
}

const DbCommand kCommands[] = {
    {"query", "DATABANK KEY", "prints the key's value (an empty line and status 1 when none)",
     [](const Words& a) {
       return Found(Data::Query(ArgumentName(a[0]), a[1]), "db query: " + a[1] + " has no value");
     }},
    {"set", "DATABANK KEY VALUE", "gives the key the value; a blank value removes the key",
     [](const Words& a) {
       return Write("set", a[0],
                    [&a](const std::string& bank) { return Data::SetChecked(bank, a[1], a[2]); });
     }},
    {"remove", "DATABANK KEY", "removes every line of the key (RemoveEntry)",
     [](const Words& a) {
       return Write("remove", a[0],
                    [&a](const std::string& bank) { return Data::RemoveEntryChecked(bank, a[1]); });
     }},
    {"find", "DATABANK TEXT", "prints the key of the last entry whose value holds the text",
     [](const Words& a) {
       return Found(Data::FindEntry(ArgumentName(a[0]), a[1]), "db find: no value holds " + a[1]);
     }},
    {"ensure", "DATABANK", "creates the databank with its flag and time stamp, or repairs them",
     [](const Words& a) {
       const std::string bank = ArgumentName(a[0]);
       return Reported(Data::EnsureDatabankChecked(bank));
     }},
    {"delete", "DATABANK", "deletes the databank (only marks it when it asks for an unreal delete)",
     [](const Words& a) {
       const std::string bank = ArgumentName(a[0]);
       return Reported(Data::DeleteDatabankChecked(bank));
     }},
    {"count", "DATABANK", "prints the number of lines (CountLines)",
     [](const Words& a) { return Print(std::to_string(Data::CountLines(ArgumentName(a[0])))); }},
    {"line", "DATABANK N", "prints line N as KEY=VALUE (\"=\" when it holds no entry)",
     [](const Words& a) {
       return WithNumber("line", a[1], [&a](int32_t n) {
         Data::LinePair pair = Data::QueryByLineNumber(ArgumentName(a[0]), n);
         Print(pair.Key + "=" + pair.Value);
         return pair.Key.empty() ? NotDone("db line: line " + a[1] + " holds no entry") : kDone;
       });
     }},
    {"next-serial", "DATABANK PREFIX", "prints the first number of the list without a value",
     [](const Words& a) {
       return Print(std::to_string(Data::NextFreeSerial(ArgumentName(a[0]), a[1])));
     }},
    {"append-serial", "DATABANK PREFIX VALUE", "adds the value under the list's next number",
     [](const Words& a) {
       const std::string bank = ArgumentName(a[0]);
       return Reported(Data::AppendSerialChecked(bank, a[1], a[2]));
     }},
    {"add-serial", "DATABANK PREFIX VALUE N", "puts the value under number N (SimpleAddSerial)",
     [](const Words& a) {
       return WithNumber("add-serial", a[3], [&a](int32_t n) {
         const std::string bank = ArgumentName(a[0]);
         return Reported(Data::SimpleAddSerialChecked(bank, a[1], a[2], n));
       });
     }},
    {"find-serial", "DATABANK PREFIX VALUE", "prints the key of the member holding the value",
     [](const Words& a) {
       return Found(Data::FindSerial(ArgumentName(a[0]), a[1], a[2]),
                    "db find-serial: no member of " + a[1] + " holds " + a[2]);
     }},
    {"serial-number", "DATABANK PREFIX VALUE", "prints the number of that member (0: none)",
     [](const Words& a) {
       int32_t number = Data::FindSerialNumber(ArgumentName(a[0]), a[1], a[2]);
       Print(std::to_string(number));
       return number != 0 ? kDone
                          : NotDone("db serial-number: no member of " + a[1] + " holds " + a[2]);
     }},
    {"remove-serial", "DATABANK PREFIX VALUE", "removes the member holding the value",
     [](const Words& a) {
       const std::string bank = ArgumentName(a[0]);
       return Reported(Data::RemoveSerialChecked(bank, a[1], a[2]));
     }},
    {"remove-serial-number", "DATABANK PREFIX N",
     "removes member N; the last member takes its place",
     [](const Words& a) {
       return WithNumber("remove-serial-number", a[2], [&a](int32_t n) {
         const std::string bank = ArgumentName(a[0]);
         return Reported(Data::RemoveSerialNumberChecked(bank, a[1], n));
       });
     }},
    {"remove-all-serials", "DATABANK PREFIX", "removes every key that holds the prefix",
     [](const Words& a) {
       const std::string bank = ArgumentName(a[0]);
       return Reported(Data::RemoveAllSerialsChecked(bank, a[1]));
     }},
    {"resolve", "DATABANK", "prints the databank's path, then its host path",
     [](const Words& a) {
       std::string path = Data::ResolveDatabankPath(ArgumentName(a[0]));
       std::string host = platform::HostPath(path);
       Print(path);
       // The host path is the host's bytes, never converted.
       std::printf("%s\n", host.c_str());
       return host.empty() ? NotDone("db resolve: " + a[0] + " has no host path") : kDone;
     }},
    {"dump", "DATABANK", "prints every line as stored, numbered", Dump},
    {"cache", "SWITCH",
     "switches every cache (and the path memo) off or on again (SWITCH: off, on)",
     [](const Words& a) { return Switch(a, Data::SetCachingOff, "cache"); }},
    {"write-cache", "SWITCH", "switches the write cache off or on again (SWITCH: off, on)",
     [](const Words& a) { return Switch(a, Data::SetWriteCacheOff, "write-cache"); }},
    {"clear", "", "empties every cache", [](const Words&) { return Done(Data::ClearCaches); }},
    {"decache", "NAME", "empties the cache slots of a databank path or a key",
     [](const Words& a) { return Done(Data::Decache, ArgumentName(a[0])); }},
};

}  // namespace

void AddDbCommands(CLI::App* zun, int* status) {
  CLI::App* db = zun->add_subcommand("db", "Databank operations: query, set, serial lists, lines");
  db->footer(std::string("A DATABANK that begins with /, ./ or ../ is a host path; any other name "
                         "is used as the\nsystem uses it: with a drive (") +
             Data::master::kDatabank + ") or below the console's program folder.");
  db->require_subcommand(1);
  for (const DbCommand& command : kCommands)
    AddCommand(db, command.name, command.arguments, command.help, status, command.run);
}

}  // namespace zun

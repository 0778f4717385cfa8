// zun db COMMAND ...: each command runs the databank operation of the same name and prints its
// result on one line (nothing for an operation without a result).
#include <charconv>
#include <cstdio>
#include <functional>
#include <string>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

// Prints an operation's answer on one line; returns the exit status 0.
int Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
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
  if (!platform::FileExists(path)) return 0;  // A missing databank reads as empty.
  int file = platform::OpenFile(path, platform::OpenMode::kInput);
  if (file == 0) return 0;
  std::string line;
  for (int number = 1; platform::ReadLine(file, &line); ++number) {
    std::printf("%5d  ", number);
    Print(line);
  }
  platform::CloseFile(file);
  return 0;
}

int Switch(const Words& a, void (*set_off)(bool), const char* command) {
  if (a[0] != "off" && a[0] != "on")
    return Misuse(std::string("db ") + command + ": say off or on, not '" + a[0] + "'");
  set_off(a[0] == "off");
  return 0;
}

const DbCommand kCommands[] = {
    {"query", "DATABANK KEY", "prints the key's value (an empty line when there is none)",
     [](const Words& a) { return Print(Data::Query(ArgumentName(a[0]), a[1])); }},
    {"set", "DATABANK KEY VALUE", "gives the key the value; a blank value removes the key",
     [](const Words& a) { return Done(Data::Set, ArgumentName(a[0]), a[1], a[2]); }},
    {"remove", "DATABANK KEY", "removes every line of the key (RemoveEntry)",
     [](const Words& a) { return Done(Data::RemoveEntry, ArgumentName(a[0]), a[1]); }},
    {"find", "DATABANK TEXT", "prints the key of the last entry whose value holds the text",
     [](const Words& a) { return Print(Data::FindEntry(ArgumentName(a[0]), a[1])); }},
    {"ensure", "DATABANK", "creates the databank with its flag and time stamp, or repairs them",
     [](const Words& a) { return Done(Data::EnsureDatabank, ArgumentName(a[0])); }},
    {"delete", "DATABANK", "deletes the databank (only marks it when it asks for an unreal delete)",
     [](const Words& a) { return Done(Data::DeleteDatabank, ArgumentName(a[0])); }},
    {"count", "DATABANK", "prints the number of lines (CountLines)",
     [](const Words& a) { return Print(std::to_string(Data::CountLines(ArgumentName(a[0])))); }},
    {"line", "DATABANK N", "prints line N as KEY=VALUE (\"=\" when it holds no entry)",
     [](const Words& a) {
       return WithNumber("line", a[1], [&a](int32_t n) {
         Data::LinePair pair = Data::QueryByLineNumber(ArgumentName(a[0]), n);
         return Print(pair.Key + "=" + pair.Value);
       });
     }},
    {"next-serial", "DATABANK PREFIX", "prints the first number of the list without a value",
     [](const Words& a) {
       return Print(std::to_string(Data::NextFreeSerial(ArgumentName(a[0]), a[1])));
     }},
    {"append-serial", "DATABANK PREFIX VALUE", "adds the value under the list's next number",
     [](const Words& a) { return Done(Data::AppendSerial, ArgumentName(a[0]), a[1], a[2]); }},
    {"add-serial", "DATABANK PREFIX VALUE N", "puts the value under number N (SimpleAddSerial)",
     [](const Words& a) {
       return WithNumber("add-serial", a[3], [&a](int32_t n) {
         return Done(Data::SimpleAddSerial, ArgumentName(a[0]), a[1], a[2], n);
       });
     }},
    {"find-serial", "DATABANK PREFIX VALUE", "prints the key of the member holding the value",
     [](const Words& a) { return Print(Data::FindSerial(ArgumentName(a[0]), a[1], a[2])); }},
    {"serial-number", "DATABANK PREFIX VALUE", "prints the number of that member (0: none)",
     [](const Words& a) {
       return Print(std::to_string(Data::FindSerialNumber(ArgumentName(a[0]), a[1], a[2])));
     }},
    {"remove-serial", "DATABANK PREFIX VALUE", "removes the member holding the value",
     [](const Words& a) { return Done(Data::RemoveSerial, ArgumentName(a[0]), a[1], a[2]); }},
    {"remove-serial-number", "DATABANK PREFIX N",
     "removes member N; the last member takes its place",
     [](const Words& a) {
       return WithNumber("remove-serial-number", a[2], [&a](int32_t n) {
         return Done(Data::RemoveSerialNumber, ArgumentName(a[0]), a[1], n);
       });
     }},
    {"remove-all-serials", "DATABANK PREFIX", "removes every key that holds the prefix",
     [](const Words& a) { return Done(Data::RemoveAllSerials, ArgumentName(a[0]), a[1]); }},
    {"resolve", "DATABANK", "prints the databank's path, then its host path",
     [](const Words& a) {
       std::string path = Data::ResolveDatabankPath(ArgumentName(a[0]));
       Print(path);
       Print(platform::HostPath(path));
       return 0;
     }},
    {"dump", "DATABANK", "prints every line as stored, numbered", Dump},
    {"cache", "off|on", "switches every cache (and the path memo) off or on again",
     [](const Words& a) { return Switch(a, Data::SetCachingOff, "cache"); }},
    {"write-cache", "off|on", "switches the write cache off or on again",
     [](const Words& a) { return Switch(a, Data::SetWriteCacheOff, "write-cache"); }},
    {"clear", "", "empties every cache", [](const Words&) { return Done(Data::ClearCaches); }},
    {"decache", "NAME", "empties the cache slots of a databank path or a key",
     [](const Words& a) { return Done(Data::Decache, ArgumentName(a[0])); }},
};

// The number of words in a usage text ("" has none).
size_t CountWords(const char* text) {
  size_t count = 0;
  for (bool in_word = false; *text != '\0'; ++text) {
    if (*text != ' ' && !in_word) ++count;
    in_word = *text != ' ';
  }
  return count;
}

void PrintUsage(const DbCommand& command) {
  std::printf("  zun db %s %s\n      %s\n", command.name, command.arguments, command.help);
}

void PrintDbHelp() {
  std::printf(
      "usage: zun db COMMAND ARGUMENTS   (zun db COMMAND --help for one command)\n"
      "A DATABANK that begins with /, ./ or ../ is a host path; any other name is used\n"
      "as the system uses it: with a drive (C:\\FileLoc) or below the program folder.\n"
      "Commands:\n");
  for (const DbCommand& command : kCommands) PrintUsage(command);
}

}  // namespace

int RunDb(const Words& args) {
  if (args.empty()) return Misuse("db: missing command (zun db --help lists them)");
  if (args[0] == "--help") {
    PrintDbHelp();
    return 0;
  }
  for (const DbCommand& command : kCommands) {
    if (args[0] != command.name) continue;
    if (args.size() == 2 && args[1] == "--help") {
      std::printf("usage:\n");
      PrintUsage(command);
      return 0;
    }
    size_t wanted = CountWords(command.arguments);
    if (args.size() - 1 < wanted)
      return Misuse("db " + args[0] + ": missing argument; usage: zun db " + args[0] + " " +
                    command.arguments);
    if (args.size() - 1 > wanted)
      return Misuse("db " + args[0] + ": too many arguments; usage: zun db " + args[0] + " " +
                    command.arguments);
    return command.run(Words(args.begin() + 1, args.end()));
  }
  return Misuse("db: unknown command '" + args[0] + "' (zun db --help lists them)");
}

}  // namespace zun

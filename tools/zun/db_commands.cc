// zun db COMMAND ...: each command runs the databank operation of the same name and prints its
// result on one line (nothing for an operation without a result).
#include <charconv>
#include <cstdio>
#include <string>

#include "framework/data/data.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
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

// The number argument of a command, or a misuse.
bool NumberArgument(const char* command, const std::string& text, int32_t* number, int* status) {
  if (ParseNumber(text, number)) return true;
  *status = Misuse(std::string("db ") + command + ": '" + text + "' is not a whole number");
  return false;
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
     [](const Words& a) {
       Print(Data::Query(ArgumentName(a[0]), a[1]));
       return 0;
     }},
    {"set", "DATABANK KEY VALUE", "gives the key the value; a blank value removes the key",
     [](const Words& a) {
       Data::Set(ArgumentName(a[0]), a[1], a[2]);
       return 0;
     }},
    {"remove", "DATABANK KEY", "removes every line of the key (RemoveEntry)",
     [](const Words& a) {
       Data::RemoveEntry(ArgumentName(a[0]), a[1]);
       return 0;
     }},
    {"find", "DATABANK TEXT", "prints the key of the last entry whose value holds the text",
     [](const Words& a) {
       Print(Data::FindEntry(ArgumentName(a[0]), a[1]));
       return 0;
     }},
    {"ensure", "DATABANK", "creates the databank with its flag and time stamp, or repairs them",
     [](const Words& a) {
       Data::EnsureDatabank(ArgumentName(a[0]));
       return 0;
     }},
    {"delete", "DATABANK", "deletes the databank (only marks it when it asks for an unreal delete)",
     [](const Words& a) {
       Data::DeleteDatabank(ArgumentName(a[0]));
       return 0;
     }},
    {"count", "DATABANK", "prints the number of lines (CountLines)",
     [](const Words& a) {
       Print(std::to_string(Data::CountLines(ArgumentName(a[0]))));
       return 0;
     }},
    {"line", "DATABANK N", "prints line N as KEY=VALUE (\"=\" when it holds no entry)",
     [](const Words& a) {
       int32_t n = 0;
       int status = 0;
       if (!NumberArgument("line", a[1], &n, &status)) return status;
       Data::LinePair pair = Data::QueryByLineNumber(ArgumentName(a[0]), n);
       Print(pair.Key + "=" + pair.Value);
       return 0;
     }},
    {"next-serial", "DATABANK PREFIX", "prints the first number of the list without a value",
     [](const Words& a) {
       Print(std::to_string(Data::NextFreeSerial(ArgumentName(a[0]), a[1])));
       return 0;
     }},
    {"append-serial", "DATABANK PREFIX VALUE", "adds the value under the list's next number",
     [](const Words& a) {
       Data::AppendSerial(ArgumentName(a[0]), a[1], a[2]);
       return 0;
     }},
    {"add-serial", "DATABANK PREFIX VALUE N", "puts the value under number N (SimpleAddSerial)",
     [](const Words& a) {
       int32_t n = 0;
       int status = 0;
       if (!NumberArgument("add-serial", a[3], &n, &status)) return status;
       Data::SimpleAddSerial(ArgumentName(a[0]), a[1], a[2], n);
       return 0;
     }},
    {"find-serial", "DATABANK PREFIX VALUE", "prints the key of the member holding the value",
     [](const Words& a) {
       Print(Data::FindSerial(ArgumentName(a[0]), a[1], a[2]));
       return 0;
     }},
    {"serial-number", "DATABANK PREFIX VALUE", "prints the number of that member (0: none)",
     [](const Words& a) {
       Print(std::to_string(Data::FindSerialNumber(ArgumentName(a[0]), a[1], a[2])));
       return 0;
     }},
    {"remove-serial", "DATABANK PREFIX VALUE", "removes the member holding the value",
     [](const Words& a) {
       Data::RemoveSerial(ArgumentName(a[0]), a[1], a[2]);
       return 0;
     }},
    {"remove-serial-number", "DATABANK PREFIX N",
     "removes member N; the last member takes its place",
     [](const Words& a) {
       int32_t n = 0;
       int status = 0;
       if (!NumberArgument("remove-serial-number", a[2], &n, &status)) return status;
       Data::RemoveSerialNumber(ArgumentName(a[0]), a[1], n);
       return 0;
     }},
    {"remove-all-serials", "DATABANK PREFIX", "removes every key that holds the prefix",
     [](const Words& a) {
       Data::RemoveAllSerials(ArgumentName(a[0]), a[1]);
       return 0;
     }},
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
    {"clear", "", "empties every cache",
     [](const Words&) {
       Data::ClearCaches();
       return 0;
     }},
    {"decache", "NAME", "empties the cache slots of a databank path or a key",
     [](const Words& a) {
       Data::Decache(ArgumentName(a[0]));
       return 0;
     }},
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

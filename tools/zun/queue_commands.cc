// zun queue ... and zun source ...: interface files and the source header from the shell.
#include <cstdio>
#include <string>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

// A text for the terminal: CR LF becomes a newline, and it ends with one.
void PrintText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  if (out.empty() || out.back() != '\n') out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
}

const char kQueueUsage[] =
    "usage: zun queue write PATH TEXT      appends TEXT as one entry (WriteEntry)\n"
    "       zun queue read PATH            prints the top entry's text (an empty line when the\n"
    "                                      queue is empty)\n"
    "       zun queue delete-top PATH      removes the top entry\n"
    "A PATH that begins with /, ./ or ../ is a host path; a name without a drive lies in the\n"
    "console's program folder. A TEXT with line breaks is written in the shell as $'a\\r\\nb'.\n";

const char kSourceUsage[] =
    "usage: zun source add SOURCE TEXT    prints TEXT with the source header in front; an empty\n"
    "                                     SOURCE or 0.0.0.0 stands for the local ID\n"
    "       zun source parse TEXT         prints the source, then the message\n";

}  // namespace

int RunQueue(const Words& args) {
  if (!args.empty() && args[0] == "--help") {
    std::printf("%s", kQueueUsage);
    return 0;
  }
  if (args.size() == 3 && args[0] == "write") {
    File::WriteEntry(ArgumentName(args[1]), args[2]);
    return 0;
  }
  if (args.size() == 2 && args[0] == "read") {
    PrintText(File::ReadTopEntry(ArgumentName(args[1])));
    return 0;
  }
  if (args.size() == 2 && args[0] == "delete-top") {
    File::DeleteTopEntry(ArgumentName(args[1]));
    return 0;
  }
  return Misuse("queue: usage: zun queue write PATH TEXT | read PATH | delete-top PATH");
}

int RunSource(const Words& args) {
  if (!args.empty() && args[0] == "--help") {
    std::printf("%s", kSourceUsage);
    return 0;
  }
  if (args.size() == 3 && args[0] == "add") {
    std::string source = args[1];
    PrintText(File::AddSourceHeader(source, args[2]));
    return 0;
  }
  if (args.size() == 2 && args[0] == "parse") {
    Data::LinePair pair = File::ParseSourceHeader(args[1]);
    PrintText(pair.Key);
    PrintText(pair.Value);
    return 0;
  }
  return Misuse("source: usage: zun source add SOURCE TEXT | parse TEXT");
}

}  // namespace zun

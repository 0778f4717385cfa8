// zun queue ... and zun source ...: interface files and the source header from the shell.
#include <string>

#include <CLI/CLI.hpp>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

// A queue argument as the queue functions take it; "" when a host path has no Windows name.
std::string Queue(const std::string& argument) {
  return ArgumentName(argument);
}

}  // namespace

// Registers the groups "queue" and "source"; each requires exactly one subcommand, so a bare group
// or an unknown one such as "pop" is misuse.
void AddQueueCommands(CLI::App* zun, int* status) {
  CLI::App* queue = zun->add_subcommand("queue", "Interface files: write, read and delete-top");
  queue->footer(
      "A PATH that begins with /, ./ or ../ is a host path; a name without a drive lies in the\n"
      "console's program folder. A TEXT with line breaks is written in the shell as $'a\\r\\nb'.");
  queue->require_subcommand(1);
  AddCommand(queue, "write", "PATH TEXT", "appends TEXT as one entry (WriteEntry)", status,
             [](const Words& a) {
               const std::string path = Queue(a[0]);
               // write and delete-top refuse a path with no name before touching any file; read
               // passes the name on unchecked and reports an empty text as "holds no entry".
               if (path.empty()) return NotDone("queue write: '" + a[0] + "' has no name");
               return Reported(File::WriteEntryChecked(path, a[1]));
             });
  AddCommand(queue, "read", "PATH",
             "prints the top entry's text (an empty line and status 1 when the queue is empty)",
             status, [](const Words& a) {
               const std::string text = File::ReadTopEntry(Queue(a[0]));
               // The text is printed even when empty, so an empty queue prints an empty line
               // before status 1, as the tests expect "\n".
               PrintText(text);
               return text.empty() ? NotDone("queue read: " + a[0] + " holds no entry") : kDone;
             });
  AddCommand(queue, "delete-top", "PATH",
             "removes the top entry (status 1 when the queue is empty or cannot be rewritten)",
             status, [](const Words& a) {
               const std::string path = Queue(a[0]);
               if (path.empty()) return NotDone("queue delete-top: '" + a[0] + "' has no name");
               return Reported(File::RemoveTopEntryChecked(path));
             });

  CLI::App* source = zun->add_subcommand("source", "The source header: add and parse");
  source->require_subcommand(1);
  AddCommand(source, "add", "SOURCE TEXT",
             "prints TEXT with the source header in front; an empty SOURCE or 0.0.0.0 stands for "
             "the local ID",
             status, [](const Words& a) {
               std::string from = a[0];
               PrintText(File::AddSourceHeader(from, a[1]));
               return kDone;
             });
  AddCommand(source, "parse", "TEXT", "prints the source, then the message", status,
             [](const Words& a) {
               // Key is the source and Value the message; text without a header gets the local ID
               // as its source, as "hello" gives 10.1.1.1.
               Data::LinePair pair = File::ParseSourceHeader(a[0]);
               PrintText(pair.Key);
               PrintText(pair.Value);
               return kDone;
             });
}

}  // namespace zun

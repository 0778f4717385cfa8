// entry_writer QUEUE WRITER COUNT [ADDRESSEE...]: a sending program for the router's crash tests.
// Appends COUNT entries to QUEUE, numbered 1 to COUNT, each with a source header naming WRITER.
// With addressees, each entry is a command for one of them, "DO " + addressee + ": " + WRITER
// and the number, the addressee changing after runs of one to four entries; without, the entry's
// message is WRITER and the number, as the router delivers it into a program's queue. A pause of
// a millisecond after every twentieth entry spreads the writing over a while, as senders do.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/file/file.h"
#include "framework/platform/clock.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: entry_writer QUEUE WRITER COUNT [ADDRESSEE...]\n");
    return 2;
  }
  const std::string queue = argv[1];
  const std::string writer = argv[2];
  const int count = std::atoi(argv[3]);
  const std::vector<std::string> addressees(argv + 4, argv + argc);
  unsigned random = 12345;
  size_t addressee = 0;
  int run = 0;
  for (int i = 1; i <= count; ++i) {
    if (i % 20 == 0) platform::SleepMilliseconds(1);
    const std::string message = writer + " " + std::to_string(i);
    if (addressees.empty()) {
      File::WriteEntry(queue, "SET SOURCE = " + writer + "\r\n" + message);
      continue;
    }
    if (run == 0) {
      random = random * 1103515245 + 12345;
      addressee = (random >> 16) % addressees.size();
      run = 1 + static_cast<int>((random >> 8) % 4);
    }
    --run;
    File::WriteEntry(queue,
                     "SET SOURCE = " + writer + "\r\nDO " + addressees[addressee] + ": " + message);
  }
  return 0;
}

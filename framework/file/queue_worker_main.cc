// Helper program for the multi-process queue test.
//   queue_worker write QUEUE PREFIX COUNT     writes PREFIX1 ... PREFIXCOUNT as entries, pausing
//                                             a moment after every tenth so that the writing
//                                             lasts as long as the reading
//   queue_worker read QUEUE COUNT SECONDS     reads and removes entries until COUNT were taken or
//                                             SECONDS passed; prints each text on a line
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/file/file.h"
#include "framework/platform/clock.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  std::string mode = argv[1];
  std::string queue = argv[2];
  if (mode == "write") {
    int count = std::atoi(argv[4]);
    for (int i = 1; i <= count; ++i) {
      File::WriteEntry(queue, argv[3] + std::to_string(i));
      if (i % 10 == 0) platform::SleepMilliseconds(1);
    }
    return 0;
  }
  if (mode != "read") return 2;
  int count = std::atoi(argv[3]);
  int64_t deadline = platform::MonotonicNanoseconds() + std::atoll(argv[4]) * 1'000'000'000LL;
  int taken = 0;
  while (taken < count && platform::MonotonicNanoseconds() < deadline) {
    std::string entry = File::ReadTopEntry(queue);
    if (entry.empty()) {
      platform::SleepMilliseconds(1);
      continue;
    }
    File::DeleteTopEntry(queue);
    std::printf("%s\n", File::TrimLineBreaks(entry).c_str());
    ++taken;
  }
  return taken == count ? 0 : 1;
}

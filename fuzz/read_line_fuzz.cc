// Any bytes as a file read line by line: the lines are the bytes split at each LF, a CR before
// the LF dropped, and a last line without terminator read as well (a CR at its end dropped).
// An input whose first byte ends in four 1 bits is repeated past the reader's 64 KiB chunks, or
// up to 4,096 lines: a long line, or lines of 17 bytes and more, still reach across a chunk's
// end, while a body of empty lines no longer makes tens of thousands of them (each input stays
// fast, so the fuzzer tries many more).
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/files.h"
#include "fuzz/fuzz_root.h"

namespace {

// A repeated input ends past this length (the reader's chunk is 65,536 bytes)...
constexpr size_t kRepeatedBytes = 70000;
// ...or once it holds this many line ends.
constexpr size_t kRepeatedLines = 4096;

std::vector<std::string> Expected(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t newline = bytes.find('\n', start);
    size_t end = newline == std::string_view::npos ? bytes.size() : newline;
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = fuzzenv::Root();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!bytes.empty() && (bytes[0] & 0x0F) == 0x0F) {
    std::string body = bytes.substr(1);
    const size_t body_lines = std::count(body.begin(), body.end(), '\n');
    bytes.clear();
    for (size_t lines = 0; !body.empty() && bytes.size() < kRepeatedBytes && lines < kRepeatedLines;
         lines += body_lines) {
      bytes += body;
    }
  }
  {
    // A new file each time: emptying the old one would make the file system write it out.
    std::error_code ignored;
    std::filesystem::remove(root + "/c/Program/Lines", ignored);
    std::ofstream out(root + "/c/Program/Lines", std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) abort();
  }

  int number = platform::OpenFile("C:\\Program\\LINES", platform::OpenMode::kInput);
  if (number != 1) abort();
  std::vector<std::string> lines;
  std::string line;
  while (platform::ReadLine(number, &line)) lines.push_back(line);
  if (platform::ReadLine(number, &line)) abort();  // the end stays the end
  if (!platform::CloseFile(number) || platform::NextFreeFileNumber() != 1) abort();
  if (lines != Expected(bytes)) abort();
  return 0;
}

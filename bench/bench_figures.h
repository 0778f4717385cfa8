// What the plain benchmark programs (the router's and the link's) share: timing, percentiles,
// reading a whole file, counting a queue's entries and a process's processor time.
#pragma once
#include <unistd.h>
#include <algorithm>
#include <chrono>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds since `from`.
inline double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// The sample below which `fraction` of the samples lie; 0 without samples.
inline double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()));
  return samples[index];
}

// The bytes of a host file; "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the entries of a queue file that only grows, reading only what came since the last look.
class EntryCounter {
 public:
  explicit EntryCounter(std::string host_path) : path_(std::move(host_path)) {}
  int Count() {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Whole lines only: a line still being written is read at the next look.
    bytes.resize(bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1);
    for (size_t at = 0; at < bytes.size(); ++at) {
      // An entry begins with "---" at the start of a line.
      if (line_start_ && bytes.compare(at, 3, "---") == 0) ++entries_;
      line_start_ = bytes[at] == '\n';
    }
    offset_ += bytes.size();
    return entries_;
  }

 private:
  std::string path_;
  size_t offset_ = 0;
  bool line_start_ = true;
  int entries_ = 0;
};

// Seconds of processor time that a process has used so far (user and system), from /proc.
inline double ProcessorSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The fields after the command's name, which ends with the last ")": utime and stime are the
  // 12th and 13th of them.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::atof(field.c_str());
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench

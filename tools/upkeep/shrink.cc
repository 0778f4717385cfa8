#include "tools/upkeep/shrink.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "framework/data/data.h"
#include "framework/platform/text.h"

namespace upkeep {
namespace {

// Entries that belong to the machine, not to a program.
const std::set<std::string> kMachineKeys = {"LOCAL ID", "PULSE"};
// Programs of the game: they stay installed whatever happens.
const std::set<std::string> kGamePrograms = {"VORRIK", "VORRIK COMBAT", "VORRIK CITY",
                                             "VORRIK WORLD", "VORRIK WEAPONS"};
// Suffixes of the keys that registration writes; a key with one of them names a program.
const char* const kRegistrationSuffixes[] = {" RUNNING", " PATH", " LAST LOGIN DATE",
                                             " LAST LOGIN TIME"};

struct Line {
  std::string text;
  bool entry = false;  // holds "=" with a key before it
  std::string key;     // trimmed, in capitals
  std::string value;   // trimmed
  bool keep = true;
};

struct Program {
  bool running = false;
  std::string last_login;  // yyyymmddhhmmss, "" when unknown
};

int64_t Bytes(const std::vector<Line>& lines) {
  int64_t bytes = 0;
  for (const Line& line : lines) {
    if (line.keep) bytes += static_cast<int64_t>(line.text.size()) + 2;
  }
  return bytes;
}

std::vector<std::string> Kept(const std::vector<Line>& lines) {
  std::vector<std::string> kept;
  for (const Line& line : lines) {
    if (line.keep) kept.push_back(line.text);
  }
  return kept;
}

// "mm-dd-yyyy" and "hh:mm:ss" as one text that sorts by time; "" when either is malformed.
std::string SortableLogin(const std::string& date, const std::string& time) {
  if (date.size() != 10 || time.size() != 8) return "";
  return date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) + time.substr(0, 2) +
         time.substr(3, 2) + time.substr(6, 2);
}

// The program that owns a key: the longest program name that the key begins with, followed by
// a blank.
std::string OwnerOf(const std::string& key, const std::map<std::string, Program>& programs) {
  if (kMachineKeys.contains(key)) return "";
  for (size_t blank = key.rfind(' '); blank != std::string::npos && blank > 0;
       blank = key.rfind(' ', blank - 1)) {
    std::string name = platform::Trim(key.substr(0, blank));
    if (programs.contains(name)) return name;
  }
  return "";
}

}  // namespace

std::vector<std::string> ShrunkLines(const std::vector<std::string>& texts, int64_t limit) {
  std::vector<Line> lines;
  std::set<std::string> seen_keys, seen_other;
  for (const std::string& text : texts) {
    Line line;
    line.text = text;
    std::string trimmed = platform::Trim(text);
    size_t equals = text.find('=');
    line.entry = equals != std::string::npos;
    if (line.entry) {
      line.key = platform::UpperCase(platform::Trim(text.substr(0, equals)));
      line.value = platform::Trim(text.substr(equals + 1));
    }
    // Blank lines, lines without a key, entries without a value and every line of a key after
    // its first (which is the one that every program reads) carry nothing. A key whose first
    // line has no value reads as "" whatever follows, so its later lines go as well.
    if (trimmed.empty() || (line.entry && line.key.empty())) {
      line.keep = false;
    } else if (line.entry) {
      line.keep = seen_keys.insert(line.key).second && !line.value.empty();
    } else {
      line.keep = seen_other.insert(text).second;
    }
    lines.push_back(line);
  }
  if (Bytes(lines) < limit) return Kept(lines);

  // The programs named by registration keys, with their running state and last login.
  std::map<std::string, Program> programs;
  std::map<std::string, std::string> dates, times;
  for (const Line& line : lines) {
    if (!line.keep || !line.entry || kMachineKeys.contains(line.key)) continue;
    for (const char* suffix : kRegistrationSuffixes) {
      if (!line.key.ends_with(suffix) || line.key.size() == std::string(suffix).size()) continue;
      std::string name = platform::Trim(line.key.substr(0, line.key.size() - strlen(suffix)));
      Program& program = programs[name];
      if (std::string(suffix) == " RUNNING") {
        program.running = platform::UpperCase(line.value) == "YES";
      }
      if (std::string(suffix) == " LAST LOGIN DATE") dates[name] = line.value;
      if (std::string(suffix) == " LAST LOGIN TIME") times[name] = line.value;
    }
  }
  std::vector<std::pair<std::string, std::string>> candidates;  // last login, name
  for (auto& [name, program] : programs) {
    program.last_login = SortableLogin(dates[name], times[name]);
    if (!program.running) candidates.emplace_back(program.last_login, name);
  }
  std::sort(candidates.begin(), candidates.end());

  // The lines of each program, and what dropping them saves.
  std::map<std::string, std::vector<Line*>> owned;
  for (Line& line : lines) {
    if (line.keep && line.entry) owned[OwnerOf(line.key, programs)].push_back(&line);
  }
  int64_t bytes = Bytes(lines);
  for (const auto& [login, name] : candidates) {
    if (bytes < limit) break;
    bool game = kGamePrograms.contains(name);
    for (Line* line : owned[name]) {
      if (game && line->key == name + " PATH") continue;
      line->keep = false;
      bytes -= static_cast<int64_t>(line->text.size()) + 2;
    }
  }
  return Kept(lines);
}

void ShrinkStatusDatabank(const std::string& path, int64_t limit) {
  // Read and written under the databank's writer lock: lines that other programs write meanwhile
  // wait for the rewrite and are not lost.
  // Ignore error: a status databank that cannot be rewritten stays as long as it is
  (void)Data::EditDatabank(
      path, [limit](const std::vector<std::string>& lines) { return ShrunkLines(lines, limit); });
}

}  // namespace upkeep

#include "programs/main/databank_structure.h"

#include <set>
#include <string_view>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"

namespace vorrik_main {

namespace {

bool EndsWithPsn(const std::string& value) {
  const std::string upper = platform::UpperCase(value);
  return upper.size() >= 3 && upper.compare(upper.size() - 3, 3, "PSN") == 0;
}

}  // namespace

std::string IndexPeople(const std::string& dir, bool add_to_matrix) {
  const std::string matrix = dir + "\\Matrix";
  const std::string people = dir + "\\People";
  Data::Set(Data::master::kDatabank, Data::master::kVorrikDatabanksAt, dir + "\\");
  Data::EnsureDatabank(matrix);
  Data::Set(Data::master::kDatabank, Data::master::kVorrikMatrix, matrix);
  Data::EnsureDatabank(people);
  for (const MatrixEntry& person : PersonEntries(dir)) {
    if (add_to_matrix) Data::SimpleAddSerial(matrix, person.prefix, person.value, person.number);
    Data::EnsureDatabank(person.value);
  }
  return Data::Query(people, "I");
}

std::vector<MatrixEntry> PersonEntries(const std::string& dir) {
  const std::string people = dir + "\\People";
  std::vector<MatrixEntry> entries;
  // The count is taken once: the indexing does not change "People".
  const int32_t lines = Data::CountLines(people);
  for (int32_t n = 1; n <= lines; ++n) {
    const Data::LinePair pair = Data::QueryByLineNumber(people, n);
    // Lines without "=" come back as the empty pair and the housekeeping entries do not end in
    // "PSN", so only person entries pass.
    if (EndsWithPsn(pair.Value)) entries.push_back({"Person", pair.Value, n});
  }
  return entries;
}

std::string IndexMap(const std::string& dir, const std::string& fileName, int32_t number,
                     bool add_to_matrix) {
  // The bare name resolves against the program folder, where the listing found it.
  Data::EnsureDatabank(fileName);
  const MatrixEntry entry = MapEntry(dir, fileName, number);
  if (add_to_matrix) Data::SimpleAddSerial(dir + "\\Matrix", entry.prefix, entry.value, number);
  return WithoutExtension(fileName);
}

MatrixEntry MapEntry(const std::string& dir, const std::string& fileName, int32_t number) {
  return {"World", dir + "\\" + fileName, number};
}

std::string IndexWeapon(const std::string& dir, const std::string& fileName, int32_t number,
                        bool add_to_matrix) {
  Data::EnsureDatabank(fileName);
  const MatrixEntry entry = WeaponEntry(dir, fileName, number);
  if (add_to_matrix) Data::SimpleAddSerial(dir + "\\Matrix", entry.prefix, entry.value, number);
  // The companion is made only when the weapon file also lies in the working folder: the bare
  // name is looked up there, not in the program folder.
  if (platform::FileExists(fileName)) Data::EnsureDatabank(WithoutExtension(fileName) + ".wpn");
  return WithoutExtension(fileName);
}

MatrixEntry WeaponEntry(const std::string& dir, const std::string& fileName, int32_t number) {
  return {"Object", dir + "\\" + fileName, number};
}

bool MatrixHolds(const std::string& dir, const std::vector<MatrixEntry>& entries) {
  std::string bytes;
  const std::string host = platform::HostPath(Data::ResolveDatabankPath(dir + "\\Matrix"));
  if (host.empty() || !platform::ReadWholeHostFile(host, &bytes)) return false;
  // The entries as SimpleAddSerial appends them, one after the other.
  std::string tail;
  std::set<std::string> keys;
  for (const MatrixEntry& entry : entries) {
    const std::string key = entry.prefix + std::to_string(entry.number);
    tail += key + "=" + entry.value + "\r\n";
    keys.insert(platform::UpperCase(key));
  }
  if (bytes.size() < tail.size() || bytes.compare(bytes.size() - tail.size(), tail.size(), tail))
    return false;
  std::string_view head(bytes.data(), bytes.size() - tail.size());
  // The first entry must begin a line of its own.
  if (!head.empty() && head.back() != '\n') return false;
  // A line before them under one of their keys would be removed by the indexing.
  while (!head.empty()) {
    const size_t end = head.find('\n');
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (keys.count(platform::UpperCase(platform::Trim(line.substr(0, equals))))) return false;
  }
  return true;
}

std::string WithoutExtension(const std::string& fileName) {
  return fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}

}  // namespace vorrik_main

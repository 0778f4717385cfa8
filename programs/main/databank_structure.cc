#include "programs/main/databank_structure.h"

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"

namespace vorrik_main {

namespace {

bool EndsWithPsn(const std::string& value) {
  const std::string upper = platform::UpperCase(value);
  return upper.size() >= 3 && upper.compare(upper.size() - 3, 3, "PSN") == 0;
}

}  // namespace

std::string IndexPeople(const std::string& dir) {
  const std::string matrix = dir + "\\Matrix";
  const std::string people = dir + "\\People";
  Data::Set(Data::master::kDatabank, Data::master::kVorrikDatabanksAt, dir + "\\");
  Data::EnsureDatabank(matrix);
  Data::Set(Data::master::kDatabank, Data::master::kVorrikMatrix, matrix);
  Data::EnsureDatabank(people);
  // The count is taken once: the passes below do not change "People".
  const int32_t lines = Data::CountLines(people);
  for (int32_t n = 1; n <= lines; ++n) {
    const Data::LinePair pair = Data::QueryByLineNumber(people, n);
    // Lines without "=" come back as the empty pair and the housekeeping entries do not end in
    // "PSN", so only person entries pass.
    if (!EndsWithPsn(pair.Value)) continue;
    Data::SimpleAddSerial(matrix, "Person", pair.Value, n);
    Data::EnsureDatabank(pair.Value);
  }
  return Data::Query(people, "I");
}

std::string IndexMap(const std::string& dir, const std::string& fileName, int32_t number) {
  // The bare name resolves against the program folder, where the listing found it.
  Data::EnsureDatabank(fileName);
  Data::SimpleAddSerial(dir + "\\Matrix", "World", dir + "\\" + fileName, number);
  return WithoutExtension(fileName);
}

std::string IndexWeapon(const std::string& dir, const std::string& fileName, int32_t number) {
  Data::EnsureDatabank(fileName);
  Data::SimpleAddSerial(dir + "\\Matrix", "Object", dir + "\\" + fileName, number);
  // The companion is made only when the weapon file also lies in the working folder: the bare
  // name is looked up there, not in the program folder.
  if (platform::FileExists(fileName)) Data::EnsureDatabank(WithoutExtension(fileName) + ".wpn");
  return WithoutExtension(fileName);
}

std::string WithoutExtension(const std::string& fileName) {
  return fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}

}  // namespace vorrik_main

// A random script of store operations on a databank whose lines end in CR LF, LF, a bare CR or a
// mix, with or without a last terminator, checked after every step against a simple model: the
// value each key answers and the members of one serial list. Any byte of one entry changed by a
// write to another, a lost or doubled entry, or a member lost from the list aborts.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "fuzz/fuzz_root.h"

namespace {

const char kBank[] = "C:\\Program\\Bank";
const int kKeys = 6;

// Reads the script's bytes one at a time; 0 once they run out.
struct Script {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
  bool Done() const { return at >= size; }
};

// Key i in one of several spellings of its letter case.
std::string KeyText(int i, uint8_t spelling) {
  std::string key = "key" + std::to_string(i);
  if (spelling & 1) key[0] = 'K';
  if (spelling & 2) key = "KEY" + std::to_string(i);
  return key;
}

// A value of small letters and digits, with spaces inside but not at its ends.
std::string ValueText(Script& script) {
  int length = script.Next() % 12;
  std::string value;
  for (int i = 0; i < length; ++i) {
    uint8_t byte = script.Next();
    value += (byte % 9 == 0 && i > 0 && i + 1 < length) ? ' ' : static_cast<char>('a' + byte % 26);
  }
  return value;
}

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = fuzzenv::Root();
  Script script{data, size};
  std::map<int, std::string> model;  // key -> the value it answers; missing: ""
  std::vector<std::string> members;  // the serial list "List"

  // The first databank, with its own line ends.
  uint8_t style = script.Next();
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string bytes;
  for (int i = 0; i < kKeys; i += 2) {
    model[i] = "first" + std::to_string(i);
    bytes += KeyText(i, 0) + "=" + model[i];
    bytes += (style & 4) ? ends[i % 3] : ends[style % 3];
  }
  bytes += "a line without a key";
  if (style & 8) bytes += ends[style % 3];
  {
    std::error_code ignored;
    std::filesystem::remove(root + "/c/Program/Bank", ignored);
    std::ofstream out(root + "/c/Program/Bank", std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) abort();
  }
  Data::ClearCaches();

  while (!script.Done()) {
    uint8_t op = script.Next();
    int key = script.Next() % kKeys;
    std::string key_text = KeyText(key, script.Next());
    switch (op % 5) {
      case 0:
      case 1: {
        std::string value = ValueText(script);
        Data::Set(kBank, key_text, value);
        model[key] = Trimmed(value);
        break;
      }
      case 2:
        Data::RemoveEntry(kBank, key_text);
        model[key] = "";
        break;
      case 3: {
        std::string value = "m" + std::to_string(script.at);
        Data::AppendSerial(kBank, "List", value);
        members.push_back(value);
        break;
      }
      default:
        if (members.empty()) break;
        size_t gone = script.Next() % members.size();
        Data::RemoveSerial(kBank, "List", members[gone]);
        // The last member takes the place of the one that goes.
        members[gone] = members.back();
        members.pop_back();
        break;
    }
    // What another program would read: every key as the model says, the list unbroken.
    Data::ClearCaches();
    for (int i = 0; i < kKeys; ++i)
      if (Data::Query(kBank, KeyText(i, 1)) != model[i]) abort();
    for (size_t n = 0; n < members.size(); ++n)
      if (Data::Query(kBank, "List" + std::to_string(n + 1)) != members[n]) abort();
    if (!Data::Query(kBank, "List" + std::to_string(members.size() + 1)).empty()) abort();
  }
  return 0;
}

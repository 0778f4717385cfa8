// Module Data: the databank store. Key/value text files with CR LF lines, five small caches per
// program, swap files that keep rewriters of one databank apart, and the activity log
// "Database_IO.log". No operation reports an error: a failed step is skipped.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Data {

struct LinePair {
  std::string Key;
  std::string Value;
};

// Paths, lines and the activity log.
void InitDatabankAccess();
std::string ResolveDatabankPath(const std::string& name);
void WriteDatabankLog(const std::string& text);
void StartDatabankLog(bool keepPrevious);
std::string KeyOfLine(const std::string& line);
std::string ValueOfLine(const std::string& line);
int32_t NumberAfterLetters(const std::string& text);
std::string NextFreeNumberedName(const std::string& folder);
// Module state read by other modules: the temp dir and run path settled by InitDatabankAccess.
std::string TempDir();
std::string RunPath();

// Caches.
void ClearCaches();
void Decache(const std::string& name);
void SetCachingOff(bool off);
void SetWriteCacheOff(bool off);

// Reading and writing entries.
std::string Query(const std::string& databank, const std::string& key);
int32_t NextFreeSerial(const std::string& databank, const std::string& prefix);
std::string AllocateSwap(const std::string& databank);
void Set(const std::string& databank, const std::string& key, const std::string& value);
// Set that tells whether the entry now stands as asked: false when a write step failed, the
// databank could not be read, or the store refuses the entry (no databank or key, a line break,
// an "=" in the key, a folder's name).
bool SetChecked(const std::string& databank, const std::string& key, const std::string& value);

// Whole databanks and entries.
void EnsureDatabank(const std::string& name);
void DeleteDatabank(const std::string& name);
std::string FindEntry(const std::string& name, const std::string& text);
void RemoveEntry(const std::string& name, const std::string& key);
// Rewrites a databank with the lines that `edit` makes of its current lines (each then written
// with CR LF), under its writer lock and in one atomic step; true when it was rewritten. A missing
// databank, one that `edit` leaves as it is and one that cannot be written stay as they are.
bool EditDatabank(
    const std::string& name,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& edit);

// Serial lists: values under prefix1, prefix2, ...
void AppendSerial(const std::string& name, const std::string& prefix, const std::string& value);
void SimpleAddSerial(const std::string& name, const std::string& prefix, const std::string& value,
                     int32_t number);
std::string FindSerial(const std::string& name, const std::string& prefix,
                       const std::string& value);
int32_t FindSerialNumber(const std::string& name, const std::string& prefix,
                         const std::string& value);
void RemoveSerial(const std::string& name, const std::string& prefix, const std::string& value);
void RemoveSerialNumber(const std::string& name, const std::string& prefix, int32_t number);
void RemoveAllSerials(const std::string& name, const std::string& prefix);

// Line access.
int32_t CountLines(const std::string& name);
LinePair QueryByLineNumber(const std::string& name, int32_t n);

}  // namespace Data

// Module Data: the databank store. Key/value text files with CR LF lines, five small caches and a
// key index per program, one writer at a time per databank (a kernel lock that dies with its
// holder), rewrites that replace a databank in one atomic step, and the activity log
// "Database_IO.log". The operations without a result skip a failed step; their checked forms return
// a platform::Result: ok when the write happened, else the step that failed, its errno and the
// databank's path. A write that fails leaves the databank with its old content; so does a write
// whose writer lock cannot be taken.
//
// Durability: a rewrite and the creation of a databank reach the disk before the call returns
// (the new file is synced before the rename that puts it in place, and its folder after). Appends
// and in-place writes are not synced: they survive the end of the program that made them, however
// it ends, but a power cut or a crash of the system may lose the last of them or leave the last
// one in part. The activity log is not synced either.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/platform/result.h"

namespace Data {

// The key and value of one databank line, each trimmed; both "" for no entry.
struct LinePair {
  std::string Key;
  std::string Value;
};

// Paths, lines and the activity log.

// Settles the temp dir (from "C:\FileLoc", else ZUN, TEMP, TMP, the program folder, written back
// into "C:\FileLoc") and the run path, once; later calls settle them again.
void InitDatabankAccess();
// The folder for temporary files as the master databank names it ("Temporary path"; `recorded`
// true), else the first of the environment's ZUN, TEMP and TMP and the program folder, which the
// caller records there. The rule of every module that makes temporary files.
struct TemporaryFolder {
  std::string folder;
  bool recorded = false;
};
TemporaryFolder NamedTemporaryFolder();
// The path of a named databank: names without ":" lie below the run path, a leading "\" below the
// temp dir. Runs InitDatabankAccess first when needed; never fails, never checks the file.
std::string ResolveDatabankPath(const std::string& name);
// Appends one time-stamped line to "Database_IO.log" in the program's folder; a line that cannot
// be written is lost.
void WriteDatabankLog(const std::string& text);
// Starts the activity log afresh (keeping one ".x" generation on request) and switches it on.
void StartDatabankLog(bool keepPrevious);
// The key of a line (before its first "=", trimmed); "" without "=".
std::string KeyOfLine(const std::string& line);
// The value of a line (after its first "=", trimmed); the whole line trimmed without "=".
std::string ValueOfLine(const std::string& line);
// The number after the leading letters (bytes from "A" up), rounded half to even; 0 for none or
// one that does not fit 32 bits.
int32_t NumberAfterLetters(const std::string& text);
// The first "folder\n" (n = 1, 2, ...) under which no file exists.
std::string NextFreeNumberedName(const std::string& folder);
// The temp dir and run path settled by InitDatabankAccess ("" before).
std::string TempDir();
std::string RunPath();

// Caches.

// Empties every cache and key index of this program: the next operation reads its file.
void ClearCaches();
// Empties the read- and write-cache slots of a key in every databank, and every cache of a name.
void Decache(const std::string& name);
// With caching off, every operation reads its file and stores nothing.
void SetCachingOff(bool off);
// With the write cache off, Set always scans its file and Query never answers from the write cache.
void SetWriteCacheOff(bool off);

// Reading and writing entries.

// The value of the first line of the key ("" when none, or the databank is missing or unreadable).
// A blank value is no entry: its lines are removed from the file, under the writer lock.
std::string Query(const std::string& databank, const std::string& key);
// The first n from 1 whose member prefix+n has no value.
int32_t NextFreeSerial(const std::string& databank, const std::string& prefix);
// Waits while a swap file stands under the databank's swap name and returns that name; one left
// behind longer than 7 seconds is removed, or put in the place of a missing databank.
std::string AllocateSwap(const std::string& databank);
// Gives the key a value (appended, written in place, or by a rewrite), or removes every line of it
// for a blank value; under the databank's writer lock. A write that fails changes nothing.
void Set(const std::string& databank, const std::string& key, const std::string& value);
// Set that tells whether the entry now stands as asked: a failure when a write step failed, the
// databank could not be read, or the store refuses the entry (EINVAL: no databank or key, a line
// break, an "=" in the key; EISDIR: a folder's name).
platform::Result SetChecked(const std::string& databank, const std::string& key,
                            const std::string& value);

// Whole databanks and entries.

// Creates a missing databank with its flag and time stamp, or repairs those entries; a repair
// that fails part way leaves the databank as it was.
void EnsureDatabank(const std::string& name);
// EnsureDatabank that tells whether the databank now stands with its flag and time stamp: a
// failure when the name is a folder's or the databank could not be read, created or repaired.
platform::Result EnsureDatabankChecked(const std::string& name);
// Deletes the databank's file, or only flags it deleted when its "Unreal delete" entry says so.
void DeleteDatabank(const std::string& name);
// DeleteDatabank that tells whether the databank is gone or flagged deleted (ok for one that was
// missing): a failure when its file could not be deleted (EBUSY: held open) or its flag not
// written.
platform::Result DeleteDatabankChecked(const std::string& name);
// The key of the last entry whose value contains the text ("" when none).
std::string FindEntry(const std::string& name, const std::string& text);
// Removes every line of the key (Set with an empty value).
void RemoveEntry(const std::string& name, const std::string& key);
// RemoveEntry that tells whether the key now has no line: a failure as SetChecked's is.
platform::Result RemoveEntryChecked(const std::string& name, const std::string& key);
// Rewrites a databank with the lines that `edit` makes of its current lines (each then written
// with CR LF), under its writer lock and in one atomic step. ok when it now holds what `edit`
// makes (one that `edit` leaves as it is is not rewritten); a failure, with the databank as it
// was, when it is missing (kRead, ENOENT), cannot be read or cannot be written.
platform::Result EditDatabank(
    const std::string& name,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& edit);

// Serial lists: values under prefix1, prefix2, ..., an unbroken run. Each operation counts and
// writes under one hold of the writer lock, and leaves the list as before or as after. The checked
// forms tell whether the list now stands as asked (a value or number that the list does not hold
// and a missing databank included): a failure when the databank could not be read or counted,
// the store refuses the entry, or a write failed.

// Adds the value under the next free number.
void AppendSerial(const std::string& name, const std::string& prefix, const std::string& value);
platform::Result AppendSerialChecked(const std::string& name, const std::string& prefix,
                                     const std::string& value);
// Puts the value under the given number, as the file's last line, replacing that member.
void SimpleAddSerial(const std::string& name, const std::string& prefix, const std::string& value,
                     int32_t number);
platform::Result SimpleAddSerialChecked(const std::string& name, const std::string& prefix,
                                        const std::string& value, int32_t number);
// The key of the last line whose key holds the prefix and whose value is the value ("" for none).
std::string FindSerial(const std::string& name, const std::string& prefix,
                       const std::string& value);
// The number of that key (0 for none).
int32_t FindSerialNumber(const std::string& name, const std::string& prefix,
                         const std::string& value);
// Removes the member holding the value, moving the last member into its place; a value the list
// does not hold changes nothing.
void RemoveSerial(const std::string& name, const std::string& prefix, const std::string& value);
platform::Result RemoveSerialChecked(const std::string& name, const std::string& prefix,
                                     const std::string& value);
// Removes member n the same way; a number outside the list changes nothing.
void RemoveSerialNumber(const std::string& name, const std::string& prefix, int32_t number);
platform::Result RemoveSerialNumberChecked(const std::string& name, const std::string& prefix,
                                           int32_t number);
// Removes every line whose key holds the prefix, in one rewrite.
void RemoveAllSerials(const std::string& name, const std::string& prefix);
platform::Result RemoveAllSerialsChecked(const std::string& name, const std::string& prefix);

// Line access.

// The number of lines, a single empty last line not counted (0 for a missing or empty databank).
int32_t CountLines(const std::string& name);
// The key and value of line n, from 1 (the empty pair for no such line or a line without "=").
LinePair QueryByLineNumber(const std::string& name, int32_t n);

}  // namespace Data

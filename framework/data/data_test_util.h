// Helpers for the tests of module Data: databank files by their Windows names, the texts of the
// activity log without their time prefix, and a second process. The tests live in this namespace.
#pragma once
#include <string>
#include <vector>

namespace datatest {

using Texts = std::vector<std::string>;

// The databank most tests work on: "People" in the test's program folder.
inline constexpr char kBank[] = "C:\\Program\\People";

// Writes / reads a file given by its Windows name (through the platform's name mapping).
void WriteFile(const std::string& windows_name, const std::string& bytes);
std::string ReadFile(const std::string& windows_name);
bool Exists(const std::string& windows_name);
// The texts of "Database_IO.log" in the program folder, each without "date time| " and CR LF.
Texts LogTexts();
// True when the activity log shows a wait for a swap file ("Waiting...").
bool LogShowsWaiting();
// Settles the temp dir and run path, then starts the log afresh, so that the log holds only what
// the test does next.
void StartLog();
// Starts another writer that holds a swap file until this program is seen waiting for it, then
// deletes it as at the end of its rewrite. Returns its pid, for child::Wait.
int SpawnSwapHolder(const std::string& swap);

}  // namespace datatest

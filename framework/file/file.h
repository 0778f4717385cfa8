// Module File: usage logs, interface (queue) files with their swap files, and the source header.
// No operation reports an error: a failed step is skipped.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/data.h"
#include "framework/platform/clock.h"

namespace File {

// Usage logs.
void WriteUsageLog(const std::string& name, const std::string& text);
// Writes several records with one open of the log, all dated from one clock reading.
void WriteUsageLogRecords(const std::string& name, const std::vector<std::string>& texts);
// The records of WriteUsageLogRecords as bytes, each ended by CR LF, for a writer of its own.
std::string UsageLogRecords(const std::vector<std::string>& texts);
void AppendLine(const std::string& path, const std::string& line);
void StartCfpLog(bool keepPrevious);
// Starts the usage log `name` in the program folder: keeps the previous one as name + ".x" or
// deletes it. Shared by the modules' Start...Log operations.
void StartUsageLog(const std::string& name, bool keepPrevious);

// Interface files.
void InitInterfaceFileAccess();
std::string ResolveInterfacePath(const std::string& path);
std::string MakeSwapName(const std::string& path);
void WriteEntry(const std::string& path, const std::string& text);
// WriteEntry that tells whether the entry reached the queue file (false also for a blank text or
// path, which write nothing).
bool WriteEntryChecked(const std::string& path, const std::string& text);
std::string ReadTopEntry(const std::string& path);
void DeleteTopEntry(const std::string& path);
// Removes the top entry as DeleteTopEntry does; true when an entry was removed, false when the
// queue is empty or the entry stays (the queue file could not be held or rewritten).
bool RemoveTopEntry(const std::string& path);
std::string TrimLineBreaks(const std::string& text);
std::string InterfaceTempDir();

// The entry format, for readers that take a whole queue file at once.
// The header line of an entry written at the given moment (or now), without its CR LF.
std::string NewEntryHeader();
std::string NewEntryHeader(const platform::ClockReading& now);
// One entry as WriteEntry writes it: the header line and the text, each followed by CR LF.
std::string FormatEntry(const std::string& header, const std::string& text);
// Reads the entry that begins at byte `*offset` of a queue file's content: its text lines, each
// followed by CR LF, go to `text` (empty for an entry without text), and `*offset` moves to the
// next entry's header. Lines before the first header belong to the first entry. false at the end.
bool NextEntry(std::string_view content, size_t* offset, std::string* text);
// The staging file that replaces a queue file when its top entry is removed: beside the queue,
// "CFP." + the queue file's name + ".stage.TMP".
std::string StagingFileName(const std::string& path);

// Source header.
std::string AddSourceHeader(std::string& source, const std::string& text);
Data::LinePair ParseSourceHeader(const std::string& text);

}  // namespace File

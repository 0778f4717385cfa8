// Module File: usage logs and interface (queue) files with their swap files. The operations
// without a result skip a failed step; the checked forms tell whether the write happened. The
// source header, which asks STATUS for the local ID, has its own header (source_header.h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/clock.h"
#include "framework/platform/result.h"

namespace File {

// Usage logs.

// Appends one dated record to the usage log `name` (in the program folder unless it holds ":",
// ".log" added without an extension); a record that cannot be written is lost.
void WriteUsageLog(const std::string& name, const std::string& text);
// Writes several records with one open of the log, all dated from one clock reading; records that
// cannot be written are lost.
void WriteUsageLogRecords(const std::string& name, const std::vector<std::string>& texts);
// The records of WriteUsageLogRecords as bytes, each ended by CR LF, for a writer of its own.
std::string UsageLogRecords(const std::vector<std::string>& texts);
// Appends the line and CR LF to the interface file at `path`, created when missing; a line that
// cannot be written is lost.
void AppendLine(const std::string& path, const std::string& line);
// Starts "CFP_use.log" afresh as StartUsageLog does and switches the module's log on.
void StartCfpLog(bool keepPrevious);
// Starts the usage log `name` in the program folder: keeps the previous one as name + ".x" or
// deletes it. Shared by the modules' Start...Log operations. A file that cannot be deleted or
// renamed stays as it is.
void StartUsageLog(const std::string& name, bool keepPrevious);

// Interface files.

// Settles the interface temp dir (from "C:\FileLoc", else ZUN, TEMP, TMP, the program folder, a
// private folder inside one that others can write), written back into "C:\FileLoc" when it held
// none; a failed write-back leaves the choice to this run.
void InitInterfaceFileAccess();
// The path of an interface file: a name without ":" lies in the program folder. Settles the temp
// dir first when needed; never fails, never checks the file.
std::string ResolveInterfacePath(const std::string& path);
// A name for a swap file of the queue in the temp dir, "CFP." + file name + numbers + ".TMP", that
// no file has at the moment of the call.
std::string MakeSwapName(const std::string& path);
// Appends the text as one entry (a dated header line and the text) in one write; a write that
// fails is lost, and a blank text or path writes nothing.
void WriteEntry(const std::string& path, const std::string& text);
// WriteEntry that tells whether the entry reached the queue file: a failure (kWrite of the queue's
// path) says why it did not; a blank text or path writes nothing and fails with EINVAL.
platform::Result WriteEntryChecked(const std::string& path, const std::string& text);
// The text lines of the top entry, each followed by CR LF; "" for an empty, missing or unreadable
// queue. A top entry without text lines is removed on the way, so that it cannot stop the queue.
std::string ReadTopEntry(const std::string& path);
// Removes the top entry as RemoveTopEntry does; an entry that stays is read again next time.
void DeleteTopEntry(const std::string& path);
// Removes the top entry in one atomic replace of the queue file, while writers wait; true when an
// entry was removed, false when the queue is empty or the entry stays (the queue file could not be
// held or rewritten).
bool RemoveTopEntry(const std::string& path);
// RemoveTopEntry that says why no entry was removed, on the queue's resolved path: kRead with
// ENOENT for no queue file, ENODATA for an empty one; kWrite with the reason the queue could not
// be held (EBUSY while another program holds it) or rewritten (EACCES for a read-only queue file,
// or the errno of the staging file's write or rename).
platform::Result RemoveTopEntryChecked(const std::string& path);
// The text without one leading and one trailing CR LF, then trimmed of spaces.
std::string TrimLineBreaks(const std::string& text);
// The temp dir settled by InitInterfaceFileAccess ("" before).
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

}  // namespace File

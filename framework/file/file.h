// Module File: usage logs, interface (queue) files with their swap files, and the source header.
// No operation reports an error: a failed step is skipped.
#pragma once
#include <string>

#include "framework/data/data.h"

namespace File {

// Usage logs.
void WriteUsageLog(const std::string& name, const std::string& text);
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
std::string TrimLineBreaks(const std::string& text);
std::string InterfaceTempDir();

// Source header.
std::string AddSourceHeader(std::string& source, const std::string& text);
Data::LinePair ParseSourceHeader(const std::string& text);

}  // namespace File

#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/platform/descriptor.h"
#include "framework/platform/result.h"

namespace platform {

// Starts a stored Windows command line: the whole text is a Windows path, found without regard
// to case, a final ".EXE" also matching the extension-less executable. Started directly (no
// shell), detached, in the caller's working folder, leaving no zombie, with ZUN_SHOW_STATE set
// to the show state. A failure (kStart of the command line's path) says why: ENOENT when no
// executable is there, EACCES for a file that may not be executed, or the errno of the exec.
Result StartProgram(std::string_view command_line, int show_state);
// A program that StartWatchedProgram started, as far as its starter can follow it.
struct StartedProgram {
  Result result;     // ok when the executable was found and its start succeeded, as StartProgram
  Descriptor watch;  // follows the started program until it ends; none when it cannot be
};
// StartProgram that also follows the started program, so that its starter can tell that it ended.
StartedProgram StartWatchedProgram(std::string_view command_line, int show_state);
// True when the started program has ended; false while it lives or when it is not followed.
bool ProgramEnded(const StartedProgram& program);
// The show state this program was started with (ZUN_SHOW_STATE), 0 when none was given.
int StartShowState();
// Takes an exclusive lock on a file for the rest of the program's life; false when another live
// program holds it. A lock left by a killed program does not block.
bool HoldInstanceLock(std::string_view name);
// Microseconds since 1970 by the wall clock, for numbers that must grow across runs.
int64_t EpochMicroseconds();

}  // namespace platform

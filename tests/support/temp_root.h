// A private ZUN_ROOT for one test, benchmark or fuzz process, so that nothing it does touches the
// user's own drive folders.
#pragma once
#include <string>

namespace testenv {

// Makes a fresh folder under /tmp (its name begins with `prefix`) holding "C:\Temp" and the
// program folder "C:\<program_folder>", points ZUN_ROOT and TEMP into it, unsets ZUN and TMP,
// places the running program in that folder as `program_name` and makes it the current folder.
// Returns the root's host path; "" when it could not be made.
std::string MakeTempRoot(const std::string& prefix, const std::string& program_folder,
                         const std::string& program_name);

// Removes a root made by MakeTempRoot with everything in it.
void RemoveTempRoot(const std::string& root);

}  // namespace testenv

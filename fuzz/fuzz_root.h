// The private ZUN_ROOT of a fuzz run, so that the names a fuzzer maps and the files it writes
// stay out of the user's drive folders.
#pragma once
#include <string>

namespace fuzzenv {

// Host path of the root: made on the first call, with "C:\Program" as the program folder, and
// removed when the run ends. The current folder stays the host folder the run started in, so
// names without a drive lie on Z:. A run that cannot make the root ends at once.
const std::string& Root();

}  // namespace fuzzenv

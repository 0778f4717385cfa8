// Program locks: a kernel lock on a file that a program holds for its life, so that others can
// tell whether it still runs. The kernel drops the lock when its holder ends, however it ends
// (SIGKILL, a crash), so a lock that nobody holds means that no live program claims it.
//
// Each lock file carries two locks: the program lock itself, and a short guard that serializes
// taking the program lock with a look that acts on its being free (see WithProgramLockGuard).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LockOutcome {
  kTaken,          // this program holds the lock now (or held it already)
  kHeldElsewhere,  // another live program holds it
  kFailed,         // the lock file cannot be opened or locked; `reason` says why
};

struct LockResult {
  LockOutcome outcome = LockOutcome::kFailed;
  std::string reason;  // the system's words for a failure, "" otherwise
};

// Takes the program lock of the file `name` (a Windows name; the file is created, mode 0600, when
// missing) without waiting, and holds it until ReleaseProgramLock or the end of the program.
// Taking it again in the same program answers kTaken.
LockResult TakeProgramLock(std::string_view name);

// Lets go of a program lock this program holds; false when it held none of that name.
bool ReleaseProgramLock(std::string_view name);

// True when this program holds the program lock of `name`.
bool HoldsProgramLock(std::string_view name);

enum class LockHolder {
  kLive,     // a live program holds the lock (this one included)
  kNone,     // nobody holds it, or the lock file does not exist
  kUnknown,  // the lock file cannot be opened or tested
};

// Who holds the program lock of `name` now. Creates nothing.
LockHolder ProbeProgramLock(std::string_view name);

// The holder of a program lock and, for a live one, its process id: TakeProgramLock writes the
// taker's id into the lock file under the guard, so that the two always agree.
struct LockHolderProcess {
  LockHolder holder = LockHolder::kUnknown;
  int pid = 0;  // the live holder's process id; 0 when there is none or it is not known
};
// Who holds the program lock of `name` now, with its process id, read under the guard. Creates
// nothing.
LockHolderProcess ProbeProgramLockHolder(std::string_view name);

// Runs `step` with the guard of `name` held, handing it the holder of the program lock as seen
// under the guard. While the guard is held nobody can take the program lock, so a step that
// finds it free may act on that (mark a registration as stale) without racing a program that is
// just starting. The guard is waited for at most a second; false, without running `step`, when
// it could not be had.
bool WithProgramLockGuard(std::string_view name, const std::function<void(LockHolder)>& step);

}  // namespace platform

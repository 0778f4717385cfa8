// What a file operation (or the start of a program) that can fail tells its caller: which step
// failed, the errno that said why, and the Windows name of the file (the host path where no Windows
// name is known). Every
// layer from the platform up to the console passes this one result, so that the console can say
// why and where a write failed.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The step that failed; kNone for an operation that did what it was asked.
enum class Step {
  kNone,
  kOpen,
  kRead,
  kWrite,
  kCreate,
  kMove,
  kReplace,
  kDelete,
  kLock,
  kStart,  // starting a program: the path is its command line
};

struct [[nodiscard]] Result {
  Step step = Step::kNone;
  int error = 0;     // the errno of the failed step; 0 when it did not fail
  std::string path;  // the file the step failed on
  bool ok() const { return step == Step::kNone; }
};

// The result of a step that worked.
Result Succeeded();
// The result of a step that failed with `error` on the file `path`.
Result Failed(Step step, int error, std::string_view path);
// Failed with the errno that the system call which just failed left (EIO when it left none).
Result FailedNow(Step step, std::string_view path);
// The same failure told as a step of the layer above, on its file: the errno stays.
Result Restated(const Result& result, Step step, std::string_view path);
// The one wording of a result: "cannot write C:\Vorrik\tavo.psn: Permission denied"; "" when it
// is ok.
std::string Describe(const Result& result);

}  // namespace platform

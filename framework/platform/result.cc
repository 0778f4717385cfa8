// The result of a file operation, and its one wording.
#include "framework/platform/result.h"

#include <errno.h>
#include <string.h>

namespace platform {
namespace {

const char* Verb(Step step) {
  switch (step) {
    case Step::kNone:
      return "";
    case Step::kOpen:
      return "cannot open ";
    case Step::kRead:
      return "cannot read ";
    case Step::kWrite:
      return "cannot write ";
    case Step::kCreate:
      return "cannot create ";
    case Step::kMove:
      return "cannot move ";
    case Step::kReplace:
      return "cannot replace ";
    case Step::kDelete:
      return "cannot delete ";
    case Step::kLock:
      return "cannot lock ";
    case Step::kStart:
      return "cannot start ";
  }
  // Reached only by a Step value outside the listed ones, such as one cast from an int.
  return "cannot use ";
}

}  // namespace

Result Succeeded() {
  return Result{};
}

Result Failed(Step step, int error, std::string_view path) {
  return Result{step, error, std::string(path)};
}

Result FailedNow(Step step, std::string_view path) {
  // EIO keeps the error nonzero, so Describe still adds a reason after the path.
  return Failed(step, errno != 0 ? errno : EIO, path);
}

Result Restated(const Result& result, Step step, std::string_view path) {
  // An ok result passes through unchanged, so a success never takes on the step or path of the
  // layer above.
  if (result.ok()) return result;
  return Failed(step, result.error, path);
}

std::string Describe(const Result& result) {
  if (result.ok()) return "";
  std::string text = Verb(result.step);
  text += result.path;
  // A failure made with error 0 is worded without a reason, e.g. Failed(Step::kOpen, 0, "C:\\A")
  // gives "cannot open C:\\A".
  if (result.error != 0) {
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be in the buffer.
    text += ": ";
    text += strerror_r(result.error, buffer, sizeof buffer);
  }
  return text;
}

}  // namespace platform

#include "framework/platform/program_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/platform/fault_injection.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

constexpr char kLock[] = "C:\\Temp\\App.lock";

// A child process that takes the lock, reports the outcome and then waits to be killed: a
// program holding its lock for its life.
class Holder : public child::Holder {
 public:
  explicit Holder(const std::string& name)
      : child::Holder([name] { return static_cast<char>(TakeProgramLock(name).outcome); }) {}
  LockOutcome outcome() const {
    return answer() < 0 ? LockOutcome::kFailed : static_cast<LockOutcome>(answer());
  }
};

TEST(ProgramLock, HeldUntilItsHolderIsKilled) {
  EXPECT_EQ(ProbeProgramLock(kLock), LockHolder::kNone) << "no lock file yet";
  Holder holder(kLock);
  ASSERT_EQ(holder.outcome(), LockOutcome::kTaken);
  EXPECT_EQ(ProbeProgramLock(kLock), LockHolder::kLive);
  EXPECT_EQ(TakeProgramLock(kLock).outcome, LockOutcome::kHeldElsewhere);
  EXPECT_FALSE(HoldsProgramLock(kLock));
  holder.Kill();
  EXPECT_EQ(ProbeProgramLock(kLock), LockHolder::kNone);
  EXPECT_EQ(TakeProgramLock(kLock).outcome, LockOutcome::kTaken);
}

TEST(ProgramLock, TakenAgainInTheSameProgramAndReleased) {
  ASSERT_EQ(TakeProgramLock(kLock).outcome, LockOutcome::kTaken);
  EXPECT_EQ(TakeProgramLock(kLock).outcome, LockOutcome::kTaken);
  EXPECT_TRUE(HoldsProgramLock(kLock));
  // This program's own lock shows to its own probes, as to everybody else's.
  EXPECT_EQ(ProbeProgramLock(kLock), LockHolder::kLive);
  EXPECT_TRUE(ReleaseProgramLock(kLock));
  EXPECT_FALSE(ReleaseProgramLock(kLock));
  EXPECT_EQ(ProbeProgramLock(kLock), LockHolder::kNone);
  EXPECT_EQ(Holder(kLock).outcome(), LockOutcome::kTaken);
}

TEST(ProgramLock, LockFileIsTheUsersAloneWhateverTheUmask) {
  mode_t previous = umask(0);
  LockResult result = TakeProgramLock(kLock);
  umask(previous);
  ASSERT_EQ(result.outcome, LockOutcome::kTaken);
  struct stat st;
  ASSERT_EQ(stat(HostPath(kLock).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProgramLock, AFileThatCannotBeALockSaysWhy) {
  std::filesystem::create_directories(testenv::Host("C:\\Temp\\Folder.lock"));
  std::filesystem::create_symlink(testenv::Host("C:\\Temp\\Target"),
                                  testenv::Host("C:\\Temp\\Link.lock"));
  struct Case {
    const char* name;
  } cases[] = {{"C:\\Temp\\Folder.lock"}, {"C:\\Temp\\Link.lock"}, {"C:\\Missing\\App.lock"}};
  for (const Case& c : cases) {
    LockResult result = TakeProgramLock(c.name);
    EXPECT_EQ(result.outcome, LockOutcome::kFailed) << c.name;
    EXPECT_FALSE(result.reason.empty()) << c.name;
  }
  // A planted link is not followed: nothing appears at its target.
  EXPECT_FALSE(std::filesystem::exists(testenv::Host("C:\\Temp\\Target")));
  EXPECT_EQ(ProbeProgramLock("C:\\Missing\\App.lock"), LockHolder::kNone);
  EXPECT_EQ(ProbeProgramLock("C:\\Temp\\Folder.lock"), LockHolder::kUnknown);
}

TEST(ProgramLock, GuardShowsTheHolderAndHoldsATakeOffForAMomentOnly) {
  LockHolder seen = LockHolder::kUnknown;
  LockOutcome taken_meanwhile = LockOutcome::kTaken;
  ASSERT_TRUE(WithProgramLockGuard(kLock, [&](LockHolder holder) {
    seen = holder;
    // A program that starts now waits for the guard (a second at most) and then takes the lock
    // anyway; the guard holder acts on "free" before that.
    taken_meanwhile = Holder(kLock).outcome();
  }));
  EXPECT_EQ(seen, LockHolder::kNone);
  EXPECT_EQ(taken_meanwhile, LockOutcome::kTaken);
  Holder holder(kLock);
  ASSERT_EQ(holder.outcome(), LockOutcome::kTaken);
  ASSERT_TRUE(WithProgramLockGuard(kLock, [&](LockHolder h) { seen = h; }));
  EXPECT_EQ(seen, LockHolder::kLive);
}

TEST(ProgramLock, HolderIsNamedByItsProcessIdOnlyWhileItLives) {
  EXPECT_EQ(ProbeProgramLockHolder(kLock).holder, LockHolder::kNone) << "no lock file yet";
  pid_t first_pid = 0;
  {
    Holder first(kLock);
    ASSERT_EQ(first.outcome(), LockOutcome::kTaken);
    first_pid = first.pid();
    const LockHolderProcess seen = ProbeProgramLockHolder(kLock);
    EXPECT_EQ(seen.holder, LockHolder::kLive);
    EXPECT_EQ(seen.pid, first_pid);
  }
  // The killed holder's id stays in the file, but the lock went with it.
  const LockHolderProcess after = ProbeProgramLockHolder(kLock);
  EXPECT_EQ(after.holder, LockHolder::kNone);
  EXPECT_EQ(after.pid, 0);
  // The next holder's id replaces the old one, whatever their lengths.
  ASSERT_EQ(TakeProgramLock(kLock).outcome, LockOutcome::kTaken);
  EXPECT_EQ(ProbeProgramLockHolder(kLock).pid, getpid());
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host(kLock)), std::to_string(getpid()) + "\n");
  EXPECT_NE(first_pid, getpid());
  ReleaseProgramLock(kLock);
  EXPECT_EQ(ProbeProgramLockHolder("C:\\Temp\\Folder.lock").holder, LockHolder::kNone);
}

// The holder's id is written over an earlier holder's longer one: when a step of that fails, a
// look names this program or no one, never the earlier holder.
TEST(ProgramLock, HolderRecordedOverALongerIdNamesThisProgramOrNoOne) {
  struct Case {
    sys::Call failing;
    int pid_seen;  // 0: no one
  };
  const Case cases[] = {
      {sys::Call::kCount, getpid()}, {sys::Call::kFtruncate, getpid()}, {sys::Call::kPwrite, 0}};
  for (const Case& one : cases) {
    const std::string lock = "C:\\Temp\\Recorded.lock";
    testenv::WriteHostFile(testenv::Host(lock), "1999999999\n");
    if (one.failing != sys::Call::kCount) FailNthCall(one.failing, 1, EIO);
    ASSERT_EQ(TakeProgramLock(lock).outcome, LockOutcome::kTaken);
    StopFailingCalls();
    const LockHolderProcess seen = ProbeProgramLockHolder(lock);
    EXPECT_EQ(seen.holder, LockHolder::kLive) << static_cast<int>(one.failing);
    EXPECT_EQ(seen.pid, one.pid_seen) << static_cast<int>(one.failing);
    ReleaseProgramLock(lock);
  }
}

}  // namespace
}  // namespace platform

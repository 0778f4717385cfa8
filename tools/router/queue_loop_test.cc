/*
 * Tests the router's queue handling against files made by the console test fixture. DrainQueue
 * must deliver entries oldest first, log a record for each one routed or dropped, and leave the
 * input queue empty. The router's taken and progress files must be gone after EndDraining. A queue
 * held open by a writer is left whole until a later drain. Run with once must drain and return.
 * The set-up tests check that a queue or local ID is registered only when none is set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/environment.h"
#include "framework/platform/files.h"
#include "framework/status/status.h"
#include "tools/router/router.h"

namespace {

using iotest::EntryTexts;
using iotest::LogTexts;

constexpr const char* kInput = iotest::kRouterQueue;
constexpr const char* kCity = iotest::kCityQueue;
// The log file the router writes its records to, read back by LogTexts.
constexpr char kLog[] = "C:\\Program\\Router.log";

class QueueLoopTest : public iotest::ConsoleTest {};

TEST_F(QueueLoopTest, DrainTakesEntriesOldestFirstAndSkipsBadOnes) {
  const std::string header = "--- Entry by CFP Default on 01-02-2026 10:00:00\r\n";
  // There are four entries under one header: a good one, an unknown command word, a header with no
  // text, and another good one. The log expects three records, so the header-only entry leaves
  // none.
  testenv::WriteHostFile(testenv::Host(kInput),
                         header + "SET SOURCE = a\r\nDO Vorrik City: one\r\n" +  //
                             header + "SET SOURCE = b\r\nWHAT\r\n" +             //
                             header +                                            // no text
                             header + "SET SOURCE = c\r\nDO Vorrik City: two\r\n");
  // True because at least one entry was routed.
  EXPECT_TRUE(Router::DrainQueue(kInput));
  EXPECT_EQ(EntryTexts(kCity),
            (std::vector<std::string>{"SET SOURCE = a\r\none\r\n", "SET SOURCE = c\r\ntwo\r\n"}));
  // The queue was taken whole and stands empty; the router's own files are gone.
  EXPECT_EQ(platform::FileLength(kInput), 0);
  // The taken and progress files are checked only after EndDraining, which ends the drain.
  Router::EndDraining();
  EXPECT_FALSE(platform::FileExists(Router::TakenFileName(kInput)));
  EXPECT_FALSE(platform::FileExists(Router::ProgressFileName(kInput)));
  // The dropped entry's record has an empty computer and addressee, because it was dropped at its
  // command word, before either was read.
  EXPECT_EQ(LogTexts(kLog),
            (std::vector<std::string>{
                "From [a] to [10.0.0.1] for [Vorrik City]: delivered into [C:\\Temp\\city.POF]",
                "From [b] to [] for []: dropped, unknown command word [WHAT]",
                "From [c] to [10.0.0.1] for [Vorrik City]: delivered into [C:\\Temp\\city.POF]"}));
}

TEST_F(QueueLoopTest, HeldInputQueueIsNeverDeliveredTwice) {
  File::WriteEntry(kInput, "SET SOURCE = a\r\nDO Vorrik City: once");
  // A sender appending at this moment keeps the queue file from being moved away.
  const int writer = platform::OpenFile(kInput, platform::OpenMode::kAppend);
  ASSERT_NE(writer, 0);
  // With the file held open the queue cannot be taken, so DrainQueue returns false and nothing is
  // delivered.
  EXPECT_FALSE(Router::DrainQueue(kInput));
  EXPECT_FALSE(platform::FileExists(kCity));
  platform::CloseFile(writer);
  // After the writer closes, the entry arrives exactly once, so the failed attempt left nothing
  // that the second drain repeats.
  Router::DrainQueue(kInput);
  EXPECT_EQ(EntryTexts(kCity), std::vector<std::string>{"SET SOURCE = a\r\nonce\r\n"});
}

TEST_F(QueueLoopTest, RunOnceDrainsAndReturns) {
  File::WriteEntry(kInput, "SET SOURCE = a\r\nDO Vorrik City: one");
  Router::Options options;
  // With once set, Run breaks after its first drain, so the test does not hang in the wait.
  options.once = true;
  Router::Run(options);
  EXPECT_EQ(EntryTexts(kCity), std::vector<std::string>{"SET SOURCE = a\r\none\r\n"});
}

TEST(RouterSetUpTest, RegistersInputQueueOnlyWhenNoneIsRegistered) {
  // With nothing registered, the default path is returned and also stored under the master
  // databank key, which the next line reads back. A queue set later is returned as it is.
  EXPECT_EQ(Router::InputQueue(), "C:\\Temp\\ZUN Router.input.POF");
  EXPECT_EQ(Data::Query("C:\\FileLoc", "ZUNC PO Input"), "C:\\Temp\\ZUN Router.input.POF");
  Data::Set("C:\\FileLoc", "ZUNC PO Input", "C:\\Queues\\in.POF");
  EXPECT_EQ(Router::InputQueue(), "C:\\Queues\\in.POF");
}

TEST(RouterSetUpTest, WritesHostNameAsLocalIDOnlyWhenNoneIsSet) {
  Router::EnsureLocalID();
  // The host name is written only while no ID is set; an ID set afterwards is kept by the next
  // call.
  EXPECT_EQ(STATUS::RetrieveLocalID(), platform::HostName());
  iotest::SetLocalID("10.9.8.7");
  Router::EnsureLocalID();
  EXPECT_EQ(STATUS::RetrieveLocalID(), "10.9.8.7");
}

}  // namespace

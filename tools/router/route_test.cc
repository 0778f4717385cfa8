/*
 * Runs a table of entries through RouteEntry one at a time. Each case checks the record returned
 * and the entries that land in the city's and the user's queue. Set-up registers the user's queue,
 * a queue that is the router's own input, and one inside a folder that does not exist. A snapshot
 * of every file under the test drive, taken before the cases and compared after them, shows that
 * only the two registered queues were ever written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/io/io_test_util.h"
#include "framework/platform/files.h"
#include "tools/router/router.h"

namespace {

using iotest::EntryTexts;

constexpr const char* kInput = iotest::kRouterQueue;
constexpr const char* kCity = iotest::kCityQueue;
constexpr char kUser[] = "C:\\Temp\\user.POF";

// Every file below the test's drive C:, as relative host paths.
std::vector<std::string> AllFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testenv::Root() + "/c")) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  return files;
}

class RouteTest : public iotest::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // Loop points at the router's own input to test that refusal. Lost lies in a missing folder,
    // so writing to it fails and makes no file.
    Data::Set("C:\\FileLoc", "User interface", kUser);
    Data::Set("C:\\FileLoc", "Loop interface", kInput);
    Data::Set("C:\\FileLoc", "Lost interface", "C:\\Missing\\lost.POF");
  }
};

struct RouteCase {
  const char* name;
  std::string entry;
  std::string record;
  // Empty by default, so the cases that drop need not list any arrival.
  std::vector<std::string> city = {};  // entries that arrive in the city's queue
  std::vector<std::string> user = {};  // entries that arrive in the user's queue
};

TEST_F(RouteTest, DeliversOrDropsEachEntry) {
  const std::string to_city = "From [10.0.0.7] to [10.0.0.1] for [Vorrik City]: ";
  // Among the cases, "SENDTO with blanks" keeps the blanks in the record and is still delivered
  // here. "small letters" shows the command word, header and addressee matched without regard to
  // case, with the header rewritten in capitals. "other computer" is dropped because no link is
  // joined.
  const std::vector<RouteCase> cases = {
      {"DO",
       "SET SOURCE = 10.0.0.7\r\nDO Vorrik City: end turn\r\n",
       to_city + "delivered into [C:\\Temp\\city.POF]",
       {"SET SOURCE = 10.0.0.7\r\nend turn\r\n"}},
      {"SENDTO this computer",
       "SET SOURCE = 10.0.0.7\r\nSENDTO [10.0.0.1] User:!!\r\n",
       "From [10.0.0.7] to [10.0.0.1] for [User]: delivered into [C:\\Temp\\user.POF]",
       {},
       {"SET SOURCE = 10.0.0.7\r\n!!\r\n"}},
      {"SENDTO with blanks",
       "SET SOURCE = 10.0.0.7\r\nSENDTO [ 10.0.0.1 ] User: hi\r\n",
       "From [10.0.0.7] to [ 10.0.0.1 ] for [User]: delivered into [C:\\Temp\\user.POF]",
       {},
       {"SET SOURCE = 10.0.0.7\r\nhi\r\n"}},
      {"small letters",
       "set source = 10.0.0.7\r\nsendto [10.0.0.1] vorrik city: x\r\n",
       "From [10.0.0.7] to [10.0.0.1] for [vorrik city]: delivered into [C:\\Temp\\city.POF]",
       {"SET SOURCE = 10.0.0.7\r\nx\r\n"}},
      {"several lines",
       "SET SOURCE = 10.0.0.7\r\nDO Vorrik City: one\r\ntwo\r\n",
       to_city + "delivered into [C:\\Temp\\city.POF]",
       {"SET SOURCE = 10.0.0.7\r\none\r\ntwo\r\n"}},
      {"no header",
       "DO Vorrik City: x\r\n",
       "From [10.0.0.1] to [10.0.0.1] for [Vorrik City]: delivered into [C:\\Temp\\city.POF]",
       {"SET SOURCE = 10.0.0.1\r\nx\r\n"}},
      {"empty source",
       "SET SOURCE = \r\nDO Vorrik City: x\r\n",
       "From [10.0.0.1] to [10.0.0.1] for [Vorrik City]: delivered into [C:\\Temp\\city.POF]",
       {"SET SOURCE = 10.0.0.1\r\nx\r\n"}},
      {"source 0.0.0.0",
       "SET SOURCE = 0.0.0.0\r\nDO Vorrik City: x\r\n",
       "From [10.0.0.1] to [10.0.0.1] for [Vorrik City]: delivered into [C:\\Temp\\city.POF]",
       {"SET SOURCE = 10.0.0.1\r\nx\r\n"}},
      {"other computer", "SET SOURCE = 10.0.0.7\r\nSENDTO [10.0.0.99] Vorrik City: x\r\n",
       "From [10.0.0.7] to [10.0.0.99] for [Vorrik City]: dropped, delivery to other computers "
       "is not available yet"},
      {"unregistered addressee", "SET SOURCE = 10.0.0.7\r\nDO Nobody Here: x\r\n",
       "From [10.0.0.7] to [10.0.0.1] for [Nobody Here]: dropped, no input queue registered"},
      {"addressee that looks like a path", "SET SOURCE = 10.0.0.7\r\nDO ..\\..\\evil: x\r\n",
       "From [10.0.0.7] to [10.0.0.1] for [..\\..\\evil]: dropped, no input queue registered"},
      {"router's own queue", "SET SOURCE = 10.0.0.7\r\nDO Loop: x\r\n",
       "From [10.0.0.7] to [10.0.0.1] for [Loop]: dropped, the addressee's queue is the "
       "router's own input queue"},
      {"queue that cannot be written", "SET SOURCE = 10.0.0.7\r\nDO Lost: x\r\n",
       "From [10.0.0.7] to [10.0.0.1] for [Lost]: dropped, its queue [C:\\Missing\\lost.POF] "
       "could not be written"},
      {"no colon", "SET SOURCE = 10.0.0.7\r\nDO Vorrik City end turn\r\n",
       "From [10.0.0.7] to [10.0.0.1] for []: dropped, no \":\" in the message"},
      {"no addressee", "SET SOURCE = 10.0.0.7\r\nDO : x\r\n",
       "From [10.0.0.7] to [10.0.0.1] for []: dropped, no addressee before \":\""},
      {"empty text after colon", "SET SOURCE = 10.0.0.7\r\nDO Vorrik City:  \r\n",
       to_city + "dropped, empty text"},
      {"DO without message", "SET SOURCE = 10.0.0.7\r\nDO \r\n",
       "From [10.0.0.7] to [10.0.0.1] for []: dropped, empty text"},
      {"header only", "SET SOURCE = 10.0.0.7\r\n",
       "From [10.0.0.7] to [] for []: dropped, no command line"},
      {"unknown command word", "SET SOURCE = 10.0.0.7\r\nHELLO Vorrik City: x\r\n",
       "From [10.0.0.7] to [] for []: dropped, unknown command word [HELLO]"},
      {"SENDTO without brackets", "SET SOURCE = 10.0.0.7\r\nSENDTO 10.0.0.1 Vorrik City: x\r\n",
       "From [10.0.0.7] to [] for []: dropped, malformed SENDTO command"},
  };
  // Taken before any case, for the comparison at the end.
  const std::vector<std::string> files_before = AllFiles();
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both queues are removed before each case, so the arrivals checked belong to that case alone.
    platform::DeleteFile(kCity);
    platform::DeleteFile(kUser);
    EXPECT_EQ(Router::RouteEntry(c.entry, kInput), c.record);
    EXPECT_EQ(EntryTexts(kCity), c.city);
    EXPECT_EQ(EntryTexts(kUser), c.user);
    // No case, not even the Loop one, makes the input queue.
    EXPECT_FALSE(platform::FileExists(kInput));
  }
  // Nothing but the two registered queues was ever made.
  platform::DeleteFile(kCity);
  platform::DeleteFile(kUser);
  // Once the two queues are removed the tree matches the snapshot, so no file was made from an
  // addressee's text or in the missing folder.
  EXPECT_EQ(AllFiles(), files_before);
}

}  // namespace

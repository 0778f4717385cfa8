// The computers that the "Multiplayer" frame lists, from the router's settings and presence.
#include "programs/main/multiplayer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/link/settings.h"
#include "framework/status/status.h"
#include "tests/support/game_testing.h"

namespace vorrik_main {
namespace {

using Lines = std::vector<std::string>;

// One row of the table: whether a broker host is set, whether this process holds the router's
// registration, the presence lines written before the call, and the texts ComputerLines must
// return, in order.
struct PresenceCase {
  const char* name;
  bool joined;
  bool router_running;
  Lines heard;  // "ID=state" lines of the presence databank
  Lines shown;
};

// Lets gtest name a failing case by its name alone rather than printing its fields.
void PrintTo(const PresenceCase& c, std::ostream* os) {
  *os << c.name;
}

class MultiplayerTest : public testing::TestWithParam<PresenceCase> {};

TEST_P(MultiplayerTest, ListsTheComputersWithTheirStates) {
  const PresenceCase& c = GetParam();
  // This computer's local ID is PC1 in every case, so each expected first line names PC1.
  gametest::SetStatus("Local ID", "PC1");
  // Only a set broker host counts as joined; without it Computers returns its one no-broker line
  // before presence is read, as NoBroker checks with PC2 heard.
  if (c.joined) Data::Set(Link::SettingsDatabank(), "Broker host", "127.0.0.1");
  for (const std::string& line : c.heard) {
    // Each line of the table holds one "=": "PC3=offline" becomes key PC3 with the value offline.
    const size_t equals = line.find('=');
    Data::Set(Link::PresenceDatabank(), line.substr(0, equals), line.substr(equals + 1));
  }
  // This process holds the router's registration, as the running router does.
  if (c.router_running) STATUS::RegisterApplication(Link::kRouterAppName);
  EXPECT_EQ(ComputerLines(), c.shown);
  // The registration is dropped after the check so that the next case starts without a running
  // router; a failed EXPECT_EQ does not end the test before this line.
  if (c.router_running) STATUS::UnregisterApplication(Link::kRouterAppName);
}

// The last argument names each instance after its case, as in
// Cases/MultiplayerTest.ListsTheComputersWithTheirStates/AllHeard.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiplayerTest,
    testing::Values(
        PresenceCase{
            "NoBroker", false, true, {"PC2=online"}, {"This computer only: no broker joined"}},
        PresenceCase{"AllHeard",
                     true,
                     true,
                     {"PC3=offline", "PC1=online", "PC2=online"},
                     {"PC1 (this computer): online", "PC2: online", "PC3: offline"}},
        PresenceCase{"NothingHeardYet", true, true, {}, {"PC1 (this computer): offline"}},
        PresenceCase{"ThisComputerDisconnected",
                     true,
                     true,
                     {"PC1=offline", "PC2=online"},
                     {"PC1 (this computer): offline", "PC2: unknown"}},
        // A killed router leaves its "online" behind.
        PresenceCase{"RouterNotRunning",
                     true,
                     false,
                     {"PC1=online", "PC2=online"},
                     {"PC1 (this computer): router not running", "PC2: unknown"}},
        PresenceCase{"OtherEntriesAreNoComputers",
                     true,
                     true,
                     {"PC1=online", "Note=hello", "PC2=offline"},
                     {"PC1 (this computer): online", "PC2: offline"}}),
    [](const testing::TestParamInfo<PresenceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorrik_main

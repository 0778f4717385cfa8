#include "programs/main/multiplayer.h"

#include <algorithm>
#include <utility>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/io/io.h"
#include "framework/link/settings.h"
#include "framework/platform/clock.h"
#include "framework/platform/hooks.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"

namespace vorrik_main {
namespace {

constexpr char kCombatApp[] = "Vorrik Combat";
// The combat program's timer first fires a second after its start.
constexpr int64_t kQueueWaitMilliseconds = 5000;

}  // namespace

std::vector<ComputerLine> Computers() {
  Link::BrokerSettings settings;
  if (!Link::ReadBrokerSettings(&settings)) {
    return {{"", "This computer only: no broker joined", false}};
  }
  const std::string databank = Link::PresenceDatabank();
  std::vector<std::pair<std::string, std::string>> heard;
  const int32_t lines = Data::CountLines(databank);
  for (int32_t n = 1; n <= lines; ++n) {
    const Data::LinePair line = Data::QueryByLineNumber(databank, n);
    if (line.Value == "online" || line.Value == "offline") heard.emplace_back(line.Key, line.Value);
  }
  std::sort(heard.begin(), heard.end());
  const std::string me = platform::Trim(STATUS::RetrieveLocalID());
  std::string my_state = "offline";
  for (const auto& [id, state] : heard) {
    if (id == me) my_state = state;
  }
  // The router's own "online" stays behind when it is killed: a router that is not running
  // hears nothing.
  if (!STATUS::IsRunning(Link::kRouterAppName)) my_state = "router not running";
  std::vector<ComputerLine> shown = {{me, me + " (this computer): " + my_state, true}};
  for (const auto& [id, state] : heard) {
    if (id != me) {
      shown.push_back({id, id + ": " + (my_state == "online" ? state : "unknown"), false});
    }
  }
  return shown;
}

std::vector<std::string> ComputerLines() {
  std::vector<std::string> texts;
  for (const ComputerLine& line : Computers()) texts.push_back(line.text);
  return texts;
}

std::string AttackOrder(const std::string& computer) {
  return "Vorrik Combat: ATTACK," + computer;
}

bool OrderAttack(const std::string& computer) {
  // Shown normally without taking the focus: the menu stays where the player works.
  STATUS::EnsureRunning(kCombatApp, 4);
  // A combat program just started registers its input queue at its timer's first tick, and the
  // router drops a message for a program without one: the order waits for it, the window going
  // on meanwhile.
  const std::string key = Data::master::InterfaceKey(kCombatApp);
  const int64_t end = platform::MonotonicNanoseconds() + kQueueWaitMilliseconds * 1'000'000;
  while (Data::Query(Data::master::kDatabank, key).empty() &&
         platform::MonotonicNanoseconds() < end) {
    platform::ProcessPendingEvents();
    platform::SleepMilliseconds(20);
  }
  std::string source;  // this computer
  IO::SendMessage(source, "", AttackOrder(computer));
  return IO::LastSendWritten();
}

}  // namespace vorrik_main

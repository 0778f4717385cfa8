#include "programs/main/multiplayer.h"

#include <algorithm>
#include <utility>

#include "framework/data/data.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/router/router.h"
#include "tools/router/settings.h"

namespace vorrik_main {

std::vector<std::string> ComputerLines() {
  Router::BrokerSettings settings;
  if (!Router::ReadBrokerSettings(&settings)) return {"This computer only: no broker joined"};
  const std::string databank = Router::PresenceDatabank();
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
  if (!STATUS::IsRunning(Router::kAppName)) my_state = "router not running";
  std::vector<std::string> shown = {me + " (this computer): " + my_state};
  for (const auto& [id, state] : heard) {
    if (id != me) shown.push_back(id + ": " + (my_state == "online" ? state : "unknown"));
  }
  return shown;
}

}  // namespace vorrik_main

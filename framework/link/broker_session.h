// The broker session of this computer, made when it joins a game.
#pragma once
#include <string>

#include "tools/router/settings.h"

namespace zun {

// Connects once to the broker as this computer, with its persistent session, and subscribes to
// its topic, so that the broker keeps what others send before the router first runs. "" when
// done, otherwise why not.
std::string MakeBrokerSession(const Router::BrokerSettings& settings, const std::string& local_id);

}  // namespace zun

// The broker session of this computer, made when it joins a game: the broker keeps messages for a
// computer only once its persistent session exists, so a join makes it at once instead of at the
// router's first connection. It is also the join's test of the address and the password.
#pragma once
#include <string>

#include "framework/link/settings.h"

namespace Link {

enum class SessionOutcome {
  kMade,          // connected as this computer and subscribed to its topic
  kLoginRefused,  // the broker refused the login: a wrong password, or an unknown account
  kNoBroker,      // no broker answered at the address (refused, unknown host, silence)
  kRefused,       // the broker refused something else: its topic, the protocol, the client id
  kFailed,        // the password file could not be read, or the client could not be made
};

struct SessionResult {
  SessionOutcome outcome = SessionOutcome::kFailed;
  std::string reason;  // the broker's or the system's words; "" when made
};

// Connects once to the broker as `local_id`, with its persistent session, and subscribes to its
// topic; waits at most five seconds for the broker's answers.
SessionResult MakeBrokerSession(const BrokerSettings& settings, const std::string& local_id);

}  // namespace Link
